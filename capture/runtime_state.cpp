#include "capture/runtime_state.h"

#include <algorithm>

#include "runtime/runtime_link.h"

namespace telvane {

namespace {

// A boundary is a few hundred points at most; a count far beyond that is
// not a boundary, and a list sized by it could exhaust memory.
constexpr int kMaxBoundaryPoints = 1 << 16;

}  // namespace

std::vector<ovrVector3f> ReadBoundary(ovrSession session, ovrBoundaryType type) {
  int announced = 0;
  ovr_GetBoundaryGeometry(session, type, nullptr, &announced);
  std::vector<ovrVector3f> points;
  if (announced <= 0 || announced > kMaxBoundaryPoints) return points;
  points.resize(static_cast<size_t>(announced), ovrVector3f{});
  int fetched = announced;
  ovr_GetBoundaryGeometry(session, type, points.data(), &fetched);
  points.resize(static_cast<size_t>(std::clamp(fetched, 0, announced)));
  return points;
}

void ReadRuntimeState(ovrSession session, float pixelDensity, RuntimeState& state) {
  state.HmdDesc = ovr_GetHmdDesc(session);
  const RuntimeLink& link = ActiveRuntimeLink();
  state.LinkTitle = link.Title != nullptr ? link.Title : "";
  state.WritesHudMode = link.WritesHudMode;
  for (int hand = 0; hand < 2; ++hand) {
    const char* profile = link.HandProfile != nullptr ? link.HandProfile(hand) : nullptr;
    state.HandProfiles[static_cast<std::size_t>(hand)] = profile != nullptr ? profile : "";
  }
  const char* version = ovr_GetVersionString();
  state.Version = version != nullptr ? version : "";
  state.PixelDensity = pixelDensity;
  state.EyeRenderSize =
      ovr_GetFovTextureSize(session, ovrEye_Left, state.HmdDesc.DefaultEyeFov[0], pixelDensity);
  state.OuterBoundary = ReadBoundary(session, ovrBoundary_Outer);
  state.PlayArea = ReadBoundary(session, ovrBoundary_PlayArea);
  state.ConnectedControllers = ovr_GetConnectedControllerTypes(session);
  ovrTrackedDeviceType devices[] = {ovrTrackedDevice_Object0, ovrTrackedDevice_Object1,
                                    ovrTrackedDevice_Object2, ovrTrackedDevice_Object3};
  // Cleared so that a failed query shows a zero pose.
  ovrPoseStatef poses[4] = {};
  ovr_GetDevicePoses(session, devices, 4, 0.0, poses);  // result not consulted
  state.Object0 = poses[0];
  ovrSessionStatus status{};
  state.RuntimeLost = OVR_SUCCESS(ovr_GetSessionStatus(session, &status)) && status.DisplayLost;
}

}  // namespace telvane
