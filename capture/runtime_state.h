// What the windows show besides the sample: the slower-changing state the
// capture side reads from the runtime and publishes for drawing.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "runtime/ovr_api.h"

namespace telvane {

struct RuntimeState {
  ovrHmdDesc HmdDesc{};
  std::string LinkTitle;      // the link's RuntimeLink::Title
  bool WritesHudMode = true;  // the link writes the HUD mode picked
  // The controllers the runtime bound for each hand ("Index"), where the
  // link names them.
  std::array<std::string, 2> HandProfiles;
  std::string Version;        // the runtime's version text
  float PixelDensity = 1.0f;  // the density EyeRenderSize was asked for
  ovrSizei EyeRenderSize{};   // left eye, default field of view
  std::vector<ovrVector3f> OuterBoundary;
  std::vector<ovrVector3f> PlayArea;
  unsigned int ConnectedControllers = 0;
  ovrPoseStatef Object0{};   // tracked object 0, newest
  bool RuntimeLost = false;  // the session reports the display lost
};

// Reads every member from the runtime, the render size for pixelDensity.
void ReadRuntimeState(ovrSession session, float pixelDensity, RuntimeState& state);

// A boundary's points: the count first, then that many points, keeping only
// points inside the list when the second query rewrites the count. An
// implausible count (above 65,536) is not fetched.
std::vector<ovrVector3f> ReadBoundary(ovrSession session, ovrBoundaryType type);

}  // namespace telvane
