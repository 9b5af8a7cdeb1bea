// Sends samples as OSC bundles to one destination over UDP.
#pragma once

#include <cstdint>
#include <string>

#include "output/destination.h"
#include "output/osc_formats.h"
#include "output/socket_link.h"
#include "text/result.h"

namespace telvane {

struct OscSender {
  SocketLink Link;
  OscEncoder Encoder;
  uint64_t SamplesSent = 0;
  uint64_t MessagesSent = 0;
};

// Resolves the host and opens the link, counting from zero again.
Result<> OpenOscSender(OscSender& sender, const Destination& where, OscFormat format);

// Encodes and sends one sample; a receiver that refused earlier datagrams is
// reported here.
Result<> SendOscFrame(OscSender& sender, const OutputFrame& frame);

void CloseOscSender(OscSender& sender);

}  // namespace telvane
