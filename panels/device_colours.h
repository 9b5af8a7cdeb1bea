// One colour per device, the same in every window that shows it: the 3D
// scene, the room plan, the plots and the Devices window. A tracker takes the
// colour of its role (its place on the body), or one by its place in the list
// when the runtime names no known role.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <string_view>

namespace telvane {

inline constexpr ImU32 kHeadColour = 0xFF00DCFF;        // yellow
inline constexpr ImU32 kLeftHandColour = 0xFFFFA050;    // blue
inline constexpr ImU32 kRightHandColour = 0xFF288CFF;   // orange
inline constexpr ImU32 kGazeRayColour = 0xFF80FF80;     // light green
inline constexpr ImU32 kRoomSensorColour = 0xFFFF00FF;  // magenta

// The colour of hand 0 (left) or 1 (right); its joints share it.
ImU32 HandColour(int hand);

// The colour of the tracker with this role ("waist", "left foot", ...),
// listed at index: known roles have colours of their own, other trackers
// one by index from a palette that avoids the head's, the hands' and the
// sensors' colours.
ImU32 TrackerColour(std::string_view role, std::size_t index);

// c with its alpha replaced.
inline constexpr ImU32 WithAlpha(ImU32 c, ImU32 alpha) { return (c & 0x00FFFFFFu) | (alpha << 24); }

}  // namespace telvane
