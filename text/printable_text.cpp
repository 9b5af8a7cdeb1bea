/*
 * Escapes each byte into one terminal-safe line. Once the output passes maxChars, it rolls back to
 * the last escape boundary that leaves room for "..." and appends the marker.
 */
#include "text/printable_text.h"

namespace telvane {

namespace {

void AppendEscaped(unsigned char byte, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (byte >= 0x20 && byte < 0x7f) {
    out += static_cast<char>(byte);
  } else if (byte == '\n') {
    out += "\\n";
  } else if (byte == '\r') {
    out += "\\r";
  } else if (byte == '\t') {
    out += "\\t";
  } else {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
  }
}

}  // namespace

std::string PrintableLine(std::string_view text, std::size_t maxChars) {
  constexpr std::string_view kCut = "...";
  std::string out;
  // The length at the last escape boundary where "..." still fits.
  std::size_t lastFit = 0;
  for (char c : text) {
    if (out.size() + kCut.size() <= maxChars) lastFit = out.size();
    AppendEscaped(static_cast<unsigned char>(c), out);
    if (out.size() > maxChars) {
      // With maxChars 5 and "ab\n\n", lastFit stays 2, the output reaches 6 characters, and the
      // result is "ab...".
      out.resize(lastFit);
      if (kCut.size() <= maxChars) out += kCut;
      return out;
    }
  }
  return out;
}

}  // namespace telvane
