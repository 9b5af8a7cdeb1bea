// A marker dropped on a recording: a point in its time with a name the user
// may change ("Marker 1", "Marker 2", ...).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace telvane {

struct TakeMarker {
  double Time = 0.0;  // seconds on the recording clock
  std::string Name;   // bytes as typed or as read from a take: may be anything
  bool operator==(const TakeMarker&) const = default;
};

// A take holds at most this many markers, each name at most this many bytes.
inline constexpr std::size_t kMaxTakeMarkers = 10000;
inline constexpr std::size_t kMaxMarkerNameBytes = 256;

// Adds "Marker N" (N one more than the markers so far) at time; false, and
// nothing added, when the take holds kMaxTakeMarkers already or time is not a
// number of seconds.
bool DropMarker(std::vector<TakeMarker>& markers, double time);

// Cuts name to kMaxMarkerNameBytes, never inside a UTF-8 character.
void LimitMarkerName(std::string& name);

// name fit to show and to export: valid UTF-8 kept, each byte that is not
// part of a valid character and each control character (line breaks, tabs,
// escapes) written as U+FFFD.
std::string CleanMarkerName(const std::string& name);

}  // namespace telvane
