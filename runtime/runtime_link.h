// The runtime links behind the runtime operations of ovr_api.h. Each link
// (the built-in virtual headset, OpenXR) serves every operation; one is
// chosen before ovr_Initialize and the global ovr_* operations forward to it.
#pragma once

#include "runtime/ovr_api.h"

namespace telvane {

struct RuntimeLink {
  const char* Name;  // shown beside the runtime's version, e.g. "OpenXR"

  ovrResult (*Initialize)(const ovrInitParams* params);
  void (*Shutdown)();
  ovrResult (*Create)(ovrSession* pSession, ovrGraphicsLuid* pLuid);
  void (*Destroy)(ovrSession session);
  ovrResult (*GetSessionStatus)(ovrSession session, ovrSessionStatus* sessionStatus);

  const char* (*GetVersionString)();
  ovrHmdDesc (*GetHmdDesc)(ovrSession session);
  int (*GetInt)(ovrSession session, const char* propertyName, int defaultVal);
  ovrBool (*SetInt)(ovrSession session, const char* propertyName, int value);
  ovrSizei (*GetFovTextureSize)(ovrSession session, ovrEyeType eye, ovrFovPort fov,
                                float pixelsPerDisplayPixel);

  unsigned int (*GetConnectedControllerTypes)(ovrSession session);
  ovrResult (*GetInputState)(ovrSession session, ovrControllerType controllerType,
                             ovrInputState* inputState);
  ovrTrackingState (*GetTrackingState)(ovrSession session, double absTime, ovrBool latencyMarker);
  ovrResult (*GetDevicePoses)(ovrSession session, ovrTrackedDeviceType* deviceTypes,
                              int deviceCount, double absTime, ovrPoseStatef* outDevicePoses);

  unsigned int (*GetTrackerCount)(ovrSession session);
  ovrTrackerDesc (*GetTrackerDesc)(ovrSession session, unsigned int trackerDescIndex);
  ovrTrackerPose (*GetTrackerPose)(ovrSession session, unsigned int trackerPoseIndex);

  ovrResult (*GetBoundaryGeometry)(ovrSession session, ovrBoundaryType boundaryType,
                                   ovrVector3f* outFloorPoints, int* outFloorPointsCount);
};

// The link the operations forward to; the virtual headset until another is
// selected.
const RuntimeLink& ActiveRuntimeLink();

// Makes `link` serve the operations from now on. Select before
// ovr_Initialize, or after ovr_Shutdown: a link does not take over another's
// session.
void SelectRuntimeLink(const RuntimeLink& link);

// The built-in virtual headset.
const RuntimeLink& VirtualRuntimeLink();

}  // namespace telvane
