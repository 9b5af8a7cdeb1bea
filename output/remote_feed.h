// Feeds samples to a Monado remote driver over TCP, one record each.
#pragma once

#include <cstdint>
#include <string>

#include "output/destination.h"
#include "output/output_frame.h"
#include "output/socket_link.h"
#include "text/result.h"

namespace telvane {

struct RemoteFeed {
  SocketLink Link;
  uint64_t RecordsFed = 0;
};

// Connects, waiting up to connectSeconds.
Result<> OpenRemoteFeed(RemoteFeed& feed, const Destination& where, double connectSeconds);

// Sends the record of one sample; reads and drops what the driver sends
// back. Fails when the driver went away.
Result<> FeedRemoteFrame(RemoteFeed& feed, const OutputFrame& frame);

void CloseRemoteFeed(RemoteFeed& feed);

}  // namespace telvane
