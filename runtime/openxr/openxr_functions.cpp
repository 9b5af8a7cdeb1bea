/*
 * Fills an OpenXrFunctions table by asking the runtime's xrGetInstanceProcAddr for each entry
 * point by name. A private template casts the generic pointer it gets back to the type of the
 * member being filled. The loader first resets the whole table, then resolves the required
 * functions in one short-circuit chain, so the first missing one stops the lookup and leaves every
 * later member null. The optional refresh-rate function is tried only after that, and its absence
 * does not fail the load.
 */
#include "runtime/openxr/openxr_functions.h"

#include "runtime/openxr/openxr_clock.h"

namespace telvane {

namespace {

// Stores into `function` only on success; on failure the member keeps whatever it held, which
// after the reset in LoadOpenXrFunctions is null.
template <typename Function>
bool Look(XrInstance instance, const char* name, Function& function) {
  PFN_xrVoidFunction found = nullptr;
  // A success code that still hands back a null pointer counts as missing too, so a caller never
  // stores a null it would later call.
  if (XR_FAILED(xrGetInstanceProcAddr(instance, name, &found)) || found == nullptr) return false;
  function = reinterpret_cast<Function>(found);
  return true;
}

}  // namespace

bool LoadOpenXrFunctions(XrInstance instance, bool refreshRate, OpenXrFunctions& f) {
  // Reset first so that a failed or repeated load keeps no pointer from an earlier instance.
  f = OpenXrFunctions{};
  // The && chain short-circuits: a missing function returns false at once and the remaining
  // members stay null. The clock conversion's name comes from openxr_clock.h and is kept as an
  // untyped PFN_xrVoidFunction.
  const bool all =
      Look(instance, "xrDestroyInstance", f.DestroyInstance) &&
      Look(instance, "xrGetInstanceProperties", f.GetInstanceProperties) &&
      Look(instance, "xrGetSystem", f.GetSystem) &&
      Look(instance, "xrGetSystemProperties", f.GetSystemProperties) &&
      Look(instance, "xrEnumerateViewConfigurationViews", f.EnumerateViewConfigurationViews) &&
      Look(instance, "xrPollEvent", f.PollEvent) &&
      Look(instance, "xrCreateSession", f.CreateSession) &&
      Look(instance, "xrDestroySession", f.DestroySession) &&
      Look(instance, "xrBeginSession", f.BeginSession) &&
      Look(instance, "xrEndSession", f.EndSession) &&
      Look(instance, "xrEnumerateReferenceSpaces", f.EnumerateReferenceSpaces) &&
      Look(instance, "xrCreateReferenceSpace", f.CreateReferenceSpace) &&
      Look(instance, "xrGetReferenceSpaceBoundsRect", f.GetReferenceSpaceBoundsRect) &&
      Look(instance, "xrCreateActionSpace", f.CreateActionSpace) &&
      Look(instance, "xrDestroySpace", f.DestroySpace) &&
      Look(instance, "xrLocateSpace", f.LocateSpace) &&
      Look(instance, "xrLocateViews", f.LocateViews) &&
      Look(instance, "xrStringToPath", f.StringToPath) &&
      Look(instance, "xrPathToString", f.PathToString) &&
      Look(instance, "xrGetCurrentInteractionProfile", f.GetCurrentInteractionProfile) &&
      Look(instance, "xrCreateActionSet", f.CreateActionSet) &&
      Look(instance, "xrDestroyActionSet", f.DestroyActionSet) &&
      Look(instance, "xrCreateAction", f.CreateAction) &&
      Look(instance, "xrSuggestInteractionProfileBindings", f.SuggestInteractionProfileBindings) &&
      Look(instance, "xrAttachSessionActionSets", f.AttachSessionActionSets) &&
      Look(instance, "xrSyncActions", f.SyncActions) &&
      Look(instance, "xrGetActionStateBoolean", f.GetActionStateBoolean) &&
      Look(instance, "xrGetActionStateFloat", f.GetActionStateFloat) &&
      Look(instance, "xrGetActionStateVector2f", f.GetActionStateVector2f) &&
      Look(instance, "xrGetActionStatePose", f.GetActionStatePose) &&
      Look(instance, OpenXrClockFunction(), f.ConvertClockToTime);
  if (!all) return false;
  // The result is ignored on purpose: without the extension the member stays null and the load
  // still succeeds.
  if (refreshRate) Look(instance, "xrGetDisplayRefreshRateFB", f.GetDisplayRefreshRateFB);
  return true;
}

}  // namespace telvane
