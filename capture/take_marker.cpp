/*
 * Keeps take markers within limits. It drops numbered markers, cuts names to kMaxMarkerNameBytes
 * without splitting a UTF-8 character, and rewrites invalid UTF-8 and control characters as
 * U+FFFD.
 */
#include "capture/take_marker.h"

#include <cmath>

namespace telvane {

bool DropMarker(std::vector<TakeMarker>& markers, double time) {
  if (markers.size() >= kMaxTakeMarkers || !std::isfinite(time)) return false;
  // Default names count from 1, so the third marker dropped is named "Marker 3".
  markers.push_back({time, "Marker " + std::to_string(markers.size() + 1)});
  return true;
}

void LimitMarkerName(std::string& name) {
  if (name.size() <= kMaxMarkerNameBytes) return;
  std::size_t end = kMaxMarkerNameBytes;
  // Continuation bytes are 10xxxxxx: back off to the start of the character.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  name.resize(end);
}

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 character at text[at] and its code point;
// 0 when the bytes there are not one.
std::size_t CharacterAt(const std::string& text, std::size_t at, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  // A character that runs past the end of the text is invalid.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // Rejects overlong forms, such as three bytes for a code point below 0x800, code points past
  // U+10FFFF, and surrogates.
  if (code < least || code > 0x10FFFF || surrogate) return 0;
  return length;
}

}  // namespace

std::string CleanMarkerName(const std::string& name) {
  std::string clean;
  clean.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    char32_t code = 0;
    const std::size_t length = CharacterAt(name, at, code);
    const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
    if (length == 0 || control) {
      clean += kReplacement;
      // An invalid byte is replaced on its own and the scan resumes at the next byte. A control
      // character is replaced whole.
      at += length == 0 ? 1 : length;
    } else {
      clean.append(name, at, length);
      at += length;
    }
  }
  return clean;
}

}  // namespace telvane
