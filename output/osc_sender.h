// Sends samples as OSC bundles to one destination over UDP.
#pragma once

#include <cstdint>
#include <string>

#include "output/destination.h"
#include "output/osc_formats.h"
#include "output/socket_link.h"

namespace telvane {

struct OscSender {
  SocketLink Link;
  OscEncoder Encoder;
  uint64_t SamplesSent = 0;
  uint64_t MessagesSent = 0;
};

// Resolves the host and opens the link, counting from zero again. "" on
// success, else one line.
std::string OpenOscSender(OscSender& sender, const Destination& where, OscFormat format);

// Encodes and sends one sample. "" on success, else one line; a receiver
// that refused earlier datagrams is reported here.
std::string SendOscFrame(OscSender& sender, const OutputFrame& frame);

void CloseOscSender(OscSender& sender);

}  // namespace telvane
