// The runtime operations, each listed once as
//   OP(Result, Name, (parameters), (arguments))
// in the order the runtime publishes them. Expanding the list with a macro
// of those four arguments writes out one piece per operation: the published
// ovr_<Name> declarations (ovr_api.h), the link record's members
// (runtime_link.h), the dispatch to the active link (ovr_dispatch.cpp) and
// each link's own declarations (TELVANE_DECLARE_LINK_OPERATION).
#pragma once

#include "records/ovr_records.h"

// clang-format off
#define TELVANE_OVR_OPERATIONS(OP)                                                              \
  OP(ovrResult, Initialize, (const ovrInitParams* params), (params))                            \
  OP(void, Shutdown, (), ())                                                                    \
  OP(void, GetLastErrorInfo, (ovrErrorInfo* errorInfo), (errorInfo))                           \
  OP(ovrResult, Create, (ovrSession* pSession, ovrGraphicsLuid* pLuid), (pSession, pLuid))      \
  OP(void, Destroy, (ovrSession session), (session))                                            \
  OP(ovrResult, GetSessionStatus, (ovrSession session, ovrSessionStatus* sessionStatus),        \
     (session, sessionStatus))                                                                  \
                                                                                                \
  OP(const char*, GetVersionString, (), ())                                                     \
  OP(ovrHmdDesc, GetHmdDesc, (ovrSession session), (session))                                   \
  OP(int, GetInt, (ovrSession session, const char* propertyName, int defaultVal),               \
     (session, propertyName, defaultVal))                                                       \
  OP(ovrBool, SetInt, (ovrSession session, const char* propertyName, int value),                \
     (session, propertyName, value))                                                            \
  OP(ovrSizei, GetFovTextureSize,                                                               \
     (ovrSession session, ovrEyeType eye, ovrFovPort fov, float pixelsPerDisplayPixel),         \
     (session, eye, fov, pixelsPerDisplayPixel))                                                \
                                                                                                \
  OP(unsigned int, GetConnectedControllerTypes, (ovrSession session), (session))                \
  OP(ovrResult, GetInputState,                                                                  \
     (ovrSession session, ovrControllerType controllerType, ovrInputState* inputState),         \
     (session, controllerType, inputState))                                                     \
  OP(ovrTrackingState, GetTrackingState,                                                        \
     (ovrSession session, double absTime, ovrBool latencyMarker),                               \
     (session, absTime, latencyMarker))                                                         \
  OP(ovrResult, GetDevicePoses,                                                                 \
     (ovrSession session, ovrTrackedDeviceType* deviceTypes, int deviceCount, double absTime,   \
      ovrPoseStatef* outDevicePoses),                                                           \
     (session, deviceTypes, deviceCount, absTime, outDevicePoses))                              \
                                                                                                \
  OP(unsigned int, GetTrackerCount, (ovrSession session), (session))                            \
  OP(ovrTrackerDesc, GetTrackerDesc, (ovrSession session, unsigned int trackerDescIndex),       \
     (session, trackerDescIndex))                                                               \
  OP(ovrTrackerPose, GetTrackerPose, (ovrSession session, unsigned int trackerPoseIndex),       \
     (session, trackerPoseIndex))                                                               \
                                                                                                \
  /* With outFloorPoints null, only the count is written. */                                    \
  OP(ovrResult, GetBoundaryGeometry,                                                            \
     (ovrSession session, ovrBoundaryType boundaryType, ovrVector3f* outFloorPoints,            \
      int* outFloorPointsCount),                                                                \
     (session, boundaryType, outFloorPoints, outFloorPointsCount))
// clang-format on

// Declares one operation under its own name, for a link's namespace:
//   namespace telvane::some_link {
//   TELVANE_OVR_OPERATIONS(TELVANE_DECLARE_LINK_OPERATION)
//   }
#define TELVANE_DECLARE_LINK_OPERATION(Result, Op, Params, Args) Result Op Params;
