// Feeds samples to a Monado remote driver over TCP, one record each.
#pragma once

#include <cstdint>
#include <string>

#include "output/destination.h"
#include "output/output_frame.h"
#include "output/socket_link.h"

namespace telvane {

struct RemoteFeed {
  SocketLink Link;
  uint64_t RecordsFed = 0;
};

// Connects, waiting up to connectSeconds. "" on success, else one line.
std::string OpenRemoteFeed(RemoteFeed& feed, const Destination& where, double connectSeconds);

// Sends the record of one sample; reads and drops what the driver sends
// back. "" on success, else one line (the driver went away).
std::string FeedRemoteFrame(RemoteFeed& feed, const OutputFrame& frame);

void CloseRemoteFeed(RemoteFeed& feed);

}  // namespace telvane
