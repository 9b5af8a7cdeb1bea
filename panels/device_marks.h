// How the room plan and its legend mark the extra devices: each tracker a
// mark and colour of its own (the first eight differ in both; the next eight
// repeat the colours with another mark), hand joints as small dots.
#pragma once

#include <imgui.h>

#include <cstddef>

namespace telvane {

enum class DeviceMarkShape { Diamond, Square, TriangleUp, TriangleDown };

struct DeviceMark {
  DeviceMarkShape Shape;
  ImU32 Color;
};

inline constexpr std::size_t kDistinctTrackerMarks = 16;
inline constexpr ImU32 kJointColor = 0xFFB0B0B0;   // light grey
inline constexpr ImU32 kGazeColor = 0xFF80FF80;    // light green
inline constexpr float kJointDotRadius = 1.5f;     // pixels
inline constexpr float kTrackerMarkRadius = 6.0f;  // pixels

// The mark of the tracker listed at index (indexes past the distinct ones
// repeat them).
DeviceMark TrackerMark(std::size_t index);

// The corners of shape around centre at the given radius, in drawing order;
// returns how many were written (3 or 4).
int DeviceMarkCorners(DeviceMarkShape shape, ImVec2 centre, float radius, ImVec2 corners[4]);

}  // namespace telvane
