/*
 * Parses and checks an output destination's host and port, and prints it back. ParseDestination
 * strips the scheme, splits host from port (a bracketed host for IPv6) and reads the port as a
 * whole decimal number. It then passes both to CheckDestination, which also serves hosts and ports
 * typed apart. DestinationText brackets any host containing a colon.
 */
#include "output/destination.h"

#include <charconv>
#include <initializer_list>

namespace telvane {

namespace {

// Joins the parts of a message (appending avoids a false -Wrestrict warning
// of GCC 12 about operator+ on a literal).
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

}  // namespace

Result<Destination> CheckDestination(std::string_view host, int port) {
  if (host.empty()) return Fail("no host given");
  // Only an empty host and a space, tab or slash are refused; no other syntax is checked and
  // nothing is resolved.
  if (host.find_first_of(" \t/") != std::string_view::npos) {
    return Fail(Join({"\"", host, "\" is not a host name or address"}));
  }
  if (port < 1 || port > 65535) {
    return Fail(Join({"port ", std::to_string(port), " is out of range (1 to 65535)"}));
  }
  return Destination{std::string(host), static_cast<uint16_t>(port)};
}

Result<Destination> ParseDestination(std::string_view text, std::string_view scheme) {
  const std::string expected = Join({scheme, "HOST:PORT"});
  // substr clamps, so text shorter than the scheme simply compares unequal.
  if (text.substr(0, scheme.size()) != scheme) {
    return Fail(Join({"\"", text, "\" is not of the form ", expected}));
  }
  std::string_view rest = text.substr(scheme.size());
  std::string_view host;
  std::string_view portText;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    // The closing bracket must be followed at once by a colon: "[::1]:9000" gives host "::1" and
    // port "9000", while "[::1]" fails.
    if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
      return Fail(Join({"\"", text, "\" is not of the form ", expected}));
    }
    host = rest.substr(1, close - 1);
    portText = rest.substr(close + 2);
  } else {
    // The split is at the last colon. A host that still holds a colon is refused rather than split
    // at the wrong place.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) {
      return Fail(Join({"\"", text, "\" names no port (", expected, ")"}));
    }
    host = rest.substr(0, colon);
    portText = rest.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) {
      return Fail(Join({"\"", text, "\": put an IPv6 address in brackets"}));
    }
  }
  long port = 0;
  const char* end = portText.data() + portText.size();
  // Read as long, so a large number reaches the range check. Trailing characters, an empty port or
  // a value past long's range all fail the test below, and "-5" parses but fails the range.
  const auto [ptr, ec] = std::from_chars(portText.data(), end, port);
  if (portText.empty() || ec != std::errc() || ptr != end) {
    return Fail(Join({"\"", portText, "\" is not a port number"}));
  }
  if (port < 1 || port > 65535) {
    return Fail(Join({"port ", portText, " is out of range (1 to 65535)"}));
  }
  return CheckDestination(host, static_cast<int>(port));
}

std::string DestinationText(const Destination& where) {
  // Any colon marks an IPv6 address, bracketed so ParseDestination reads the text back the same
  // way.
  const bool v6 = where.Host.find(':') != std::string::npos;
  return v6 ? Join({"[", where.Host, "]:", std::to_string(where.Port)})
            : Join({where.Host, ":", std::to_string(where.Port)});
}

}  // namespace telvane
