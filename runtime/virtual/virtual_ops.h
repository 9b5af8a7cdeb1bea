// The virtual headset's implementations of the runtime operations, which
// its link record (VirtualRuntimeLink) hands to the dispatch.
#pragma once

#include "runtime/ovr_api.h"

namespace telvane::virtual_headset {

ovrResult Initialize(const ovrInitParams* params);
void Shutdown();
ovrResult Create(ovrSession* pSession, ovrGraphicsLuid* pLuid);
void Destroy(ovrSession session);
ovrResult GetSessionStatus(ovrSession session, ovrSessionStatus* sessionStatus);

const char* GetVersionString();
ovrHmdDesc GetHmdDesc(ovrSession session);
int GetInt(ovrSession session, const char* propertyName, int defaultVal);
ovrBool SetInt(ovrSession session, const char* propertyName, int value);
ovrSizei GetFovTextureSize(ovrSession session, ovrEyeType eye, ovrFovPort fov,
                           float pixelsPerDisplayPixel);

unsigned int GetConnectedControllerTypes(ovrSession session);
ovrResult GetInputState(ovrSession session, ovrControllerType controllerType,
                        ovrInputState* inputState);
ovrTrackingState GetTrackingState(ovrSession session, double absTime, ovrBool latencyMarker);
ovrResult GetDevicePoses(ovrSession session, ovrTrackedDeviceType* deviceTypes, int deviceCount,
                         double absTime, ovrPoseStatef* outDevicePoses);

unsigned int GetTrackerCount(ovrSession session);
ovrTrackerDesc GetTrackerDesc(ovrSession session, unsigned int trackerDescIndex);
ovrTrackerPose GetTrackerPose(ovrSession session, unsigned int trackerPoseIndex);
ovrResult GetBoundaryGeometry(ovrSession session, ovrBoundaryType boundaryType,
                              ovrVector3f* outFloorPoints, int* outFloorPointsCount);

}  // namespace telvane::virtual_headset
