// The OpenXR functions the link calls, looked up once from the runtime after
// the instance is created. Calls go through this table so that tests can put
// a faulty runtime (one that goes away mid-session) in front of a real one.
#pragma once

#include <openxr/openxr.h>

namespace telvane {

struct OpenXrFunctions {
  PFN_xrDestroyInstance DestroyInstance = nullptr;
  PFN_xrGetInstanceProperties GetInstanceProperties = nullptr;
  PFN_xrGetSystem GetSystem = nullptr;
  PFN_xrGetSystemProperties GetSystemProperties = nullptr;
  PFN_xrEnumerateViewConfigurationViews EnumerateViewConfigurationViews = nullptr;
  PFN_xrPollEvent PollEvent = nullptr;
  PFN_xrCreateSession CreateSession = nullptr;
  PFN_xrDestroySession DestroySession = nullptr;
  PFN_xrBeginSession BeginSession = nullptr;
  PFN_xrEndSession EndSession = nullptr;
  PFN_xrEnumerateReferenceSpaces EnumerateReferenceSpaces = nullptr;
  PFN_xrCreateReferenceSpace CreateReferenceSpace = nullptr;
  PFN_xrGetReferenceSpaceBoundsRect GetReferenceSpaceBoundsRect = nullptr;
  PFN_xrCreateActionSpace CreateActionSpace = nullptr;
  PFN_xrDestroySpace DestroySpace = nullptr;
  PFN_xrLocateSpace LocateSpace = nullptr;
  PFN_xrLocateViews LocateViews = nullptr;
  PFN_xrStringToPath StringToPath = nullptr;
  PFN_xrPathToString PathToString = nullptr;
  PFN_xrGetCurrentInteractionProfile GetCurrentInteractionProfile = nullptr;
  PFN_xrCreateActionSet CreateActionSet = nullptr;
  PFN_xrDestroyActionSet DestroyActionSet = nullptr;
  PFN_xrCreateAction CreateAction = nullptr;
  PFN_xrSuggestInteractionProfileBindings SuggestInteractionProfileBindings = nullptr;
  PFN_xrAttachSessionActionSets AttachSessionActionSets = nullptr;
  PFN_xrSyncActions SyncActions = nullptr;
  PFN_xrGetActionStateBoolean GetActionStateBoolean = nullptr;
  PFN_xrGetActionStateFloat GetActionStateFloat = nullptr;
  PFN_xrGetActionStateVector2f GetActionStateVector2f = nullptr;
  PFN_xrGetActionStatePose GetActionStatePose = nullptr;
  // The system's monotonic clock to XrTime, from the extension of
  // openxr_clock.h (its type depends on the system: see there).
  PFN_xrVoidFunction ConvertClockToTime = nullptr;
  PFN_xrGetDisplayRefreshRateFB GetDisplayRefreshRateFB = nullptr;  // null without the extension
};

// Looks every function up from `instance`, the clock's conversion included.
// False when a required one is missing; the refresh-rate function is looked
// up only when `refreshRate`.
bool LoadOpenXrFunctions(XrInstance instance, bool refreshRate, OpenXrFunctions& functions);

}  // namespace telvane
