// The "Pos", "Orientation" and "Vel" lines of a device's pose, shared by the
// Headset window and the device windows.
#pragma once

#include <string>

#include "records/ovr_records.h"

namespace telvane {

// The texts of the "Pos", "Orientation" (w first) and "Vel" lines.
struct PoseLineTexts {
  std::string Pos;
  std::string Orientation;
  std::string Vel;
};
PoseLineTexts MakePoseLineTexts(const ovrPoseStatef& pose);

// What a hovered line says about its units.
inline constexpr const char* kPosUnits = "Position x, y, z in metres";
inline constexpr const char* kOrientationUnits = "Orientation quaternion w, x, y, z";
inline constexpr const char* kVelUnits = "Linear velocity x, y, z in metres per second";

// Draws the three lines; a pose whose position is not tracked is drawn
// dimmed and says so in the tooltips.
void DrawPoseLines(const ovrPoseStatef& pose, bool positionTracked);

}  // namespace telvane
