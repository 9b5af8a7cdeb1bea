// Placeholder: the virtual headset's operations, answering as if nothing
// were connected. Replaced by the real model.
#include "runtime/virtual_headset.h"

#include <cstring>

namespace {
// Only its address is used: it gives ovr_Create a session handle that is not null.
int gDummy;
}

ovrResult ovr_Initialize(const ovrInitParams*) { return ovrSuccess; }
void ovr_Shutdown() {}
ovrResult ovr_Create(ovrSession* pSession, ovrGraphicsLuid* pLuid) {
  // The adapter id is zeroed when one is asked for; pSession is written without a check, so it
  // must not be null.
  if (pLuid != nullptr) std::memset(pLuid, 0, sizeof(*pLuid));
  *pSession = reinterpret_cast<ovrSession>(&gDummy);
  return ovrSuccess;
}
void ovr_Destroy(ovrSession) {}
const char* ovr_GetVersionString() { return "0.0.0"; }
ovrHmdDesc ovr_GetHmdDesc(ovrSession) { return ovrHmdDesc{}; }
// Returns the caller's default, and ovr_SetInt below stores nothing, so a value that is set is
// never read back.
int ovr_GetInt(ovrSession, const char*, int defaultVal) { return defaultVal; }
ovrBool ovr_SetInt(ovrSession, const char*, int) { return ovrTrue; }
ovrSizei ovr_GetFovTextureSize(ovrSession, ovrEyeType, ovrFovPort, float) { return ovrSizei{}; }
unsigned int ovr_GetConnectedControllerTypes(ovrSession) { return 0; }
ovrResult ovr_GetInputState(ovrSession, ovrControllerType, ovrInputState* inputState) {
  *inputState = ovrInputState{};
  return ovrSuccess;
}
ovrTrackingState ovr_GetTrackingState(ovrSession, double, ovrBool) { return ovrTrackingState{}; }
ovrResult ovr_GetDevicePoses(ovrSession, ovrTrackedDeviceType*, int count, double,
                             ovrPoseStatef* out) {
  // out must hold count poses; a count of zero or less writes nothing, and the device types are
  // not read.
  for (int i = 0; i < count; ++i) out[i] = ovrPoseStatef{};
  return ovrSuccess;
}
unsigned int ovr_GetTrackerCount(ovrSession) { return 0; }
ovrTrackerDesc ovr_GetTrackerDesc(ovrSession, unsigned int) { return ovrTrackerDesc{}; }
ovrTrackerPose ovr_GetTrackerPose(ovrSession, unsigned int) { return ovrTrackerPose{}; }
// Reports no boundary points; the point buffer is never touched, so only count must be valid.
ovrResult ovr_GetBoundaryGeometry(ovrSession, ovrBoundaryType, ovrVector3f*, int* count) {
  *count = 0;
  return ovrSuccess;
}

// Always fails with the same message and leaves the scenario argument as it was.
bool ParseScenario(const std::string&, VirtualHeadsetScenario&, std::string& error) {
  error = "not implemented";
  return false;
}
bool LoadScenarioFile(const std::string&, VirtualHeadsetScenario&, std::string& error) {
  error = "not implemented";
  return false;
}
void SetVirtualHeadsetScenario(const VirtualHeadsetScenario&) {}
void ResetVirtualHeadset() {}
void SetVirtualHeadsetClock(std::optional<double>) {}
