// A stand-in OpenXR runtime for the API layer's tests and benchmark: it
// answers at once, from fixed places. Its STAGE is the origin; its LOCAL
// space stands at kStubLocal (turned a quarter about y, moved); its head
// (VIEW) at kStubHead; its controllers at kStubController; the eyes 32 mm
// either side of the head. Paths are kept as given; handles are counters.
#pragma once

#include <openxr/openxr.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "openxr_layer/loader_interface.h"
#include "openxr_layer/pose_math.h"

namespace telvane::stub {

// The quaternion (0, 0.70710678, 0, 0.70710678) in x, y, z, w order is a 90° turn about y. The
// position moves LOCAL 1 m along x and 2 m along z from the stage origin.
inline constexpr XrPosef kStubLocal{{0.0f, 0.70710678f, 0.0f, 0.70710678f}, {1.0f, 0.0f, 2.0f}};
inline constexpr XrPosef kStubHead{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.6f, 0.0f}};
inline constexpr XrPosef kStubController{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, -0.3f}};

// XrTime counts nanoseconds, so the clock starts at 1 s. Only StubWaitFrame moves it.
inline XrTime gNow = 1'000'000'000;
// gPaths[i] holds the text of path i + 1, so path 0 stays XR_NULL_PATH.
inline std::vector<std::string> gPaths;
inline int gHandles = 0;
// Where each space stands in the stage.
inline std::unordered_map<XrSpace, XrPosef> gSpaces;

template <typename Handle>
inline Handle NewHandle() {
  // Handles run 0x1001, 0x1002, … from one counter shared by every handle type. None is null, and
  // no two are equal, even across types.
  return reinterpret_cast<Handle>(static_cast<uintptr_t>(0x1000 + ++gHandles));
}

// The search is linear, so equal strings get the same path. For example, a first "/a" gives 1,
// "/b" gives 2, and "/a" again gives 1.
inline XRAPI_ATTR XrResult XRAPI_CALL StubStringToPath(XrInstance, const char* text, XrPath* path) {
  for (std::size_t i = 0; i < gPaths.size(); ++i)
    if (gPaths[i] == text) return *path = i + 1, XR_SUCCESS;
  gPaths.emplace_back(text);
  *path = gPaths.size();
  return XR_SUCCESS;
}

inline XRAPI_ATTR XrResult XRAPI_CALL StubPathToString(XrInstance, XrPath path, uint32_t capacity,
                                                       uint32_t* count, char* buffer) {
  // Path 0, and any number past the last string handed out, is unknown.
  if (path == 0 || path > gPaths.size()) return XR_ERROR_PATH_INVALID;
  const std::string& text = gPaths[path - 1];
  *count = static_cast<uint32_t>(text.size() + 1);
  if (capacity < *count) return XR_ERROR_SIZE_INSUFFICIENT;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return XR_SUCCESS;
}

inline XRAPI_ATTR XrResult XRAPI_CALL StubCreateSession(XrInstance, const XrSessionCreateInfo*,
                                                        XrSession* session) {
  *session = NewHandle<XrSession>();
  return XR_SUCCESS;
}

inline XRAPI_ATTR XrResult XRAPI_CALL
StubCreateReferenceSpace(XrSession, const XrReferenceSpaceCreateInfo* info, XrSpace* space) {
  *space = NewHandle<XrSpace>();
  // Reference space types other than LOCAL and VIEW, STAGE among them, sit at the stage origin.
  const XrPosef place = info->referenceSpaceType == XR_REFERENCE_SPACE_TYPE_LOCAL  ? kStubLocal
                        : info->referenceSpaceType == XR_REFERENCE_SPACE_TYPE_VIEW ? kStubHead
                                                                                   : kIdentityPose;
  // The space is stored as its type's place composed with the requested offset. StubLocateSpace
  // and StubLocateViews read these stage poses back.
  gSpaces[*space] = Compose(place, info->poseInReferenceSpace);
  return XR_SUCCESS;
}

inline XRAPI_ATTR XrResult XRAPI_CALL StubCreateActionSpace(XrSession,
                                                            const XrActionSpaceCreateInfo* info,
                                                            XrSpace* space) {
  *space = NewHandle<XrSpace>();
  // Every action space sits at kStubController, whatever action or hand it was made for, so both
  // controllers are located at the same place.
  gSpaces[*space] = Compose(kStubController, info->poseInActionSpace);
  return XR_SUCCESS;
}

inline XRAPI_ATTR XrResult XRAPI_CALL StubCreateAction(XrActionSet, const XrActionCreateInfo*,
                                                       XrAction* action) {
  *action = NewHandle<XrAction>();
  return XR_SUCCESS;
}

inline XRAPI_ATTR XrResult XRAPI_CALL StubLocateSpace(XrSpace space, XrSpace base, XrTime,
                                                      XrSpaceLocation* l) {
  // 0xf sets all four location bits: orientation valid, position valid, orientation tracked and
  // position tracked. The requested time is ignored.
  l->locationFlags = 0xf;
  // Composing the inverse of the base's stage pose with the space's stage pose gives the space's
  // pose as seen from the base.
  l->pose = Compose(Inverse(gSpaces[base]), gSpaces[space]);
  return XR_SUCCESS;
}

inline XRAPI_ATTR XrResult XRAPI_CALL StubLocateViews(XrSession, const XrViewLocateInfo* info,
                                                      XrViewState* state, uint32_t capacity,
                                                      uint32_t* count, XrView* views) {
  *count = 2;
  state->viewStateFlags = 0xf;
  for (uint32_t i = 0; i < capacity && i < 2; ++i) {
    const XrPosef eye{{0.0f, 0.0f, 0.0f, 1.0f}, {i == 0 ? -0.032f : 0.032f, 0.0f, 0.0f}};
    // Each eye is 32 mm along the head's own x axis, then expressed in the requested space.
    views[i].pose = Compose(Inverse(gSpaces[info->space]), Compose(kStubHead, eye));
    views[i].fov = {-0.8f, 0.8f, 0.8f, -0.8f};
  }
  return XR_SUCCESS;
}

inline XRAPI_ATTR XrResult XRAPI_CALL StubWaitFrame(XrSession, const XrFrameWaitInfo*,
                                                    XrFrameState* state) {
  // Each wait adds one 11,111,111 ns period, about 1/90 s. The first call therefore predicts
  // 1,011,111,111.
  gNow += 11'111'111;
  state->predictedDisplayTime = gNow;
  state->predictedDisplayPeriod = 11'111'111;
  state->shouldRender = XR_TRUE;
  return XR_SUCCESS;
}

inline XRAPI_ATTR XrResult XRAPI_CALL StubBoolean(XrSession, const XrActionStateGetInfo*,
                                                  XrActionStateBoolean* s) {
  // Every action reads as active and its value never changes: booleans false, floats 0.25, sticks
  // (0.1, 0.2).
  s->isActive = XR_TRUE;
  s->currentState = XR_FALSE;
  return XR_SUCCESS;
}

inline XRAPI_ATTR XrResult XRAPI_CALL StubFloat(XrSession, const XrActionStateGetInfo*,
                                                XrActionStateFloat* s) {
  s->isActive = XR_TRUE;
  s->currentState = 0.25f;
  return XR_SUCCESS;
}

inline XRAPI_ATTR XrResult XRAPI_CALL StubVector(XrSession, const XrActionStateGetInfo*,
                                                 XrActionStateVector2f* s) {
  s->isActive = XR_TRUE;
  s->currentState = {0.1f, 0.2f};
  return XR_SUCCESS;
}

inline XRAPI_ATTR XrResult XRAPI_CALL StubPose(XrSession, const XrActionStateGetInfo*,
                                               XrActionStatePose* s) {
  s->isActive = XR_TRUE;
  return XR_SUCCESS;
}

inline XRAPI_ATTR XrResult XRAPI_CALL StubProfile(XrSession, XrPath, XrInteractionProfileState* s) {
  // No interaction profile is ever reported as bound.
  s->interactionProfile = XR_NULL_PATH;
  return XR_SUCCESS;
}

inline XRAPI_ATTR XrResult XRAPI_CALL StubProperties(XrInstance, XrInstanceProperties* p) {
  std::snprintf(p->runtimeName, sizeof p->runtimeName, "stand-in");
  return XR_SUCCESS;
}

inline XRAPI_ATTR XrResult XRAPI_CALL StubPollEvent(XrInstance, XrEventDataBuffer*) {
  // The event queue is always empty.
  return XR_EVENT_UNAVAILABLE;
}

template <typename... Args>
inline XRAPI_ATTR XrResult XRAPI_CALL StubSucceed(Args...) {
  return XR_SUCCESS;
}

struct StubFunction {
  const char* Name;
  PFN_xrVoidFunction Function;
};

// Entries are cast to PFN_xrVoidFunction, and callers must cast each back to its exact type before
// calling it.
#define STUB(name, function) \
  { name, reinterpret_cast<PFN_xrVoidFunction>(function) }
inline const StubFunction kStub[] = {
    STUB("xrDestroyInstance", &StubSucceed<XrInstance>),
    STUB("xrGetInstanceProperties", &StubProperties),
    STUB("xrPollEvent", &StubPollEvent),
    STUB("xrCreateSession", &StubCreateSession),
    STUB("xrDestroySession", &StubSucceed<XrSession>),
    STUB("xrWaitFrame", &StubWaitFrame),
    STUB("xrCreateReferenceSpace", &StubCreateReferenceSpace),
    STUB("xrCreateActionSpace", &StubCreateActionSpace),
    STUB("xrDestroySpace", &StubSucceed<XrSpace>),
    STUB("xrLocateSpace", &StubLocateSpace),
    STUB("xrLocateViews", &StubLocateViews),
    STUB("xrStringToPath", &StubStringToPath),
    STUB("xrPathToString", &StubPathToString),
    STUB("xrCreateAction", &StubCreateAction),
    STUB("xrDestroyAction", &StubSucceed<XrAction>),
    STUB("xrSuggestInteractionProfileBindings",
         (&StubSucceed<XrInstance, const XrInteractionProfileSuggestedBinding*>)),
    STUB("xrGetCurrentInteractionProfile", &StubProfile),
    STUB("xrSyncActions", (&StubSucceed<XrSession, const XrActionsSyncInfo*>)),
    STUB("xrGetActionStateBoolean", &StubBoolean),
    STUB("xrGetActionStateFloat", &StubFloat),
    STUB("xrGetActionStateVector2f", &StubVector),
    STUB("xrGetActionStatePose", &StubPose),
};
#undef STUB

inline XRAPI_ATTR XrResult XRAPI_CALL StubGetInstanceProcAddr(XrInstance, const char* name,
                                                              PFN_xrVoidFunction* function) {
  // Names are matched exactly with strcmp, and the instance argument is ignored.
  for (const StubFunction& f : kStub)
    if (std::strcmp(f.Name, name) == 0) return *function = f.Function, XR_SUCCESS;
  *function = nullptr;
  return XR_ERROR_FUNCTION_UNSUPPORTED;
}

// The create info and layer chain are ignored; each call hands out a fresh instance handle.
inline XRAPI_ATTR XrResult XRAPI_CALL StubCreateApiLayerInstance(const XrInstanceCreateInfo*,
                                                                 const XrApiLayerCreateInfo*,
                                                                 XrInstance* instance) {
  *instance = NewHandle<XrInstance>();
  return XR_SUCCESS;
}

}  // namespace telvane::stub
