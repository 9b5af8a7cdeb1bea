// The runtime operations of ovr_api.h, each forwarded to the active link.
#include "runtime/ovr_api.h"
#include "runtime/runtime_link.h"

using telvane::ActiveRuntimeLink;

ovrResult ovr_Initialize(const ovrInitParams* params) {
  return ActiveRuntimeLink().Initialize(params);
}

void ovr_Shutdown() { ActiveRuntimeLink().Shutdown(); }

ovrResult ovr_Create(ovrSession* pSession, ovrGraphicsLuid* pLuid) {
  return ActiveRuntimeLink().Create(pSession, pLuid);
}

void ovr_Destroy(ovrSession session) { ActiveRuntimeLink().Destroy(session); }

ovrResult ovr_GetSessionStatus(ovrSession session, ovrSessionStatus* sessionStatus) {
  return ActiveRuntimeLink().GetSessionStatus(session, sessionStatus);
}

const char* ovr_GetVersionString() { return ActiveRuntimeLink().GetVersionString(); }

ovrHmdDesc ovr_GetHmdDesc(ovrSession session) { return ActiveRuntimeLink().GetHmdDesc(session); }

int ovr_GetInt(ovrSession session, const char* propertyName, int defaultVal) {
  return ActiveRuntimeLink().GetInt(session, propertyName, defaultVal);
}

ovrBool ovr_SetInt(ovrSession session, const char* propertyName, int value) {
  return ActiveRuntimeLink().SetInt(session, propertyName, value);
}

ovrSizei ovr_GetFovTextureSize(ovrSession session, ovrEyeType eye, ovrFovPort fov,
                               float pixelsPerDisplayPixel) {
  return ActiveRuntimeLink().GetFovTextureSize(session, eye, fov, pixelsPerDisplayPixel);
}

unsigned int ovr_GetConnectedControllerTypes(ovrSession session) {
  return ActiveRuntimeLink().GetConnectedControllerTypes(session);
}

ovrResult ovr_GetInputState(ovrSession session, ovrControllerType controllerType,
                            ovrInputState* inputState) {
  return ActiveRuntimeLink().GetInputState(session, controllerType, inputState);
}

ovrTrackingState ovr_GetTrackingState(ovrSession session, double absTime, ovrBool latencyMarker) {
  return ActiveRuntimeLink().GetTrackingState(session, absTime, latencyMarker);
}

ovrResult ovr_GetDevicePoses(ovrSession session, ovrTrackedDeviceType* deviceTypes, int deviceCount,
                             double absTime, ovrPoseStatef* outDevicePoses) {
  return ActiveRuntimeLink().GetDevicePoses(session, deviceTypes, deviceCount, absTime,
                                            outDevicePoses);
}

unsigned int ovr_GetTrackerCount(ovrSession session) {
  return ActiveRuntimeLink().GetTrackerCount(session);
}

ovrTrackerDesc ovr_GetTrackerDesc(ovrSession session, unsigned int trackerDescIndex) {
  return ActiveRuntimeLink().GetTrackerDesc(session, trackerDescIndex);
}

ovrTrackerPose ovr_GetTrackerPose(ovrSession session, unsigned int trackerPoseIndex) {
  return ActiveRuntimeLink().GetTrackerPose(session, trackerPoseIndex);
}

ovrResult ovr_GetBoundaryGeometry(ovrSession session, ovrBoundaryType boundaryType,
                                  ovrVector3f* outFloorPoints, int* outFloorPointsCount) {
  return ActiveRuntimeLink().GetBoundaryGeometry(session, boundaryType, outFloorPoints,
                                                 outFloorPointsCount);
}
