// Where output goes: "osc://HOST:PORT" for OSC over UDP,
// "monado-remote://HOST:PORT" for a Monado remote driver over TCP.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/result.h"

namespace telvane {

inline constexpr std::string_view kOscScheme = "osc://";
inline constexpr std::string_view kMonadoRemoteScheme = "monado-remote://";

struct Destination {
  std::string Host;
  uint16_t Port = 0;
};

// Parses "<scheme>HOST:PORT"; HOST may be an IPv6 address in brackets.
// The port must be 1 to 65535. Names are not resolved here.
Result<Destination> ParseDestination(std::string_view text, std::string_view scheme);

// Checks a host and a port typed apart (as in the Output window).
Result<Destination> CheckDestination(std::string_view host, int port);

// "HOST:PORT" ("[HOST]:PORT" for an IPv6 address).
std::string DestinationText(const Destination& where);

}  // namespace telvane
