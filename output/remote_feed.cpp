#include "output/remote_feed.h"

#include "output/remote_record.h"

namespace telvane {

std::string OpenRemoteFeed(RemoteFeed& feed, const Destination& where, double connectSeconds) {
  feed.RecordsFed = 0;
  return OpenSocketLink(feed.Link, where, LinkKind::Tcp, connectSeconds);
}

std::string FeedRemoteFrame(RemoteFeed& feed, const OutputFrame& frame) {
  // The driver greets a new connection with two records of its own.
  if (!DrainLink(feed.Link)) return "the receiver at " + feed.Link.Where + " went away";
  const RemoteRecord record = EncodeRemoteRecord(frame);
  std::string error = SendOnLink(feed.Link, record.data(), record.size());
  if (error.empty()) ++feed.RecordsFed;
  return error;
}

void CloseRemoteFeed(RemoteFeed& feed) { CloseSocketLink(feed.Link); }

}  // namespace telvane
