#include "output/remote_feed.h"

#include "output/remote_record.h"

namespace telvane {

Result<> OpenRemoteFeed(RemoteFeed& feed, const Destination& where, double connectSeconds) {
  feed.RecordsFed = 0;
  return OpenSocketLink(feed.Link, where, LinkKind::Tcp, connectSeconds);
}

Result<> FeedRemoteFrame(RemoteFeed& feed, const OutputFrame& frame) {
  // The driver greets a new connection with two records of its own.
  if (!DrainLink(feed.Link)) return Fail("the receiver at " + feed.Link.Where + " went away");
  const RemoteRecord record = EncodeRemoteRecord(frame);
  Result<> sent = SendOnLink(feed.Link, record.data(), record.size());
  if (sent.Ok) ++feed.RecordsFed;
  return sent;
}

void CloseRemoteFeed(RemoteFeed& feed) { CloseSocketLink(feed.Link); }

}  // namespace telvane
