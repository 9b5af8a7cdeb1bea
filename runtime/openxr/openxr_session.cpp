// The OpenXR link's instance and session life: creation as an invisible
// client (headless, no graphics binding), the runtime's state changes, and
// the runtime going away.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "records/error_info.h"
#include "runtime/openxr/openxr_clock.h"
#include "runtime/openxr/openxr_link_state.h"
#include "runtime/openxr/openxr_ops.h"
#include "text/report.h"

namespace telvane {

namespace {

// How long ovr_Create waits for the runtime to make the new session ready.
constexpr auto kReadyWait = std::chrono::seconds(2);

// Lists the runtime's instance extension names with the two-call pattern: one call for the count,
// one to fill that many entries, keeping the count the second call reports. Any failure yields an
// empty list, which Initialize reads as no runtime reachable.
std::vector<std::string> RuntimeExtensions() {
  uint32_t count = 0;
  if (XR_FAILED(xrEnumerateInstanceExtensionProperties(nullptr, 0, &count, nullptr))) return {};
  std::vector<XrExtensionProperties> properties(count, {XR_TYPE_EXTENSION_PROPERTIES});
  if (XR_FAILED(xrEnumerateInstanceExtensionProperties(nullptr, count, &count, properties.data())))
    return {};
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; ++i) names.emplace_back(properties[i].extensionName);
  return names;
}

// Exact, case-sensitive comparison with each offered name in turn.
bool Offers(const std::vector<std::string>& extensions, const char* name) {
  for (const std::string& e : extensions)
    if (e == name) return true;
  return false;
}

// Copies as much of `from` as fits, always ending the text.
void CopyText(char* to, std::size_t size, const char* from) {
  // Stops one short of size so the terminator always fits: copying "Telvane" with size 4 gives
  // "Tel".
  std::size_t i = 0;
  for (; i + 1 < size && from[i] != '\0'; ++i) to[i] = from[i];
  to[i] = '\0';
}

// Destroys the space only while the runtime is still there, then forgets the handle either way, so
// a second release does nothing.
void DestroySpace(OpenXrLinkState& state, XrSpace& space) {
  if (space != XR_NULL_HANDLE && !state.Lost) state.Xr.DestroySpace(space);
  space = XR_NULL_HANDLE;
}

// Lets the session go, with everything made for it.
void ReleaseSession(OpenXrLinkState& state) {
  // Children go before the session: devices, grip spaces, base and view spaces and the action set,
  // then the session itself. With Lost set, every destroy call here is skipped and only the
  // handles are cleared.
  ReleaseDevices(state);
  for (XrSpace& grip : state.GripSpaces) DestroySpace(state, grip);
  DestroySpace(state, state.ViewSpace);
  DestroySpace(state, state.BaseSpace);
  if (state.ActionSet != XR_NULL_HANDLE && !state.Lost) state.Xr.DestroyActionSet(state.ActionSet);
  state.ActionSet = XR_NULL_HANDLE;
  // The actions belong to the action set just destroyed, so their handles are dropped with it.
  state.Actions = {};
  if (state.Session != XR_NULL_HANDLE && !state.Lost) state.Xr.DestroySession(state.Session);
  state.Session = XR_NULL_HANDLE;
  // Running and SessionState go back to their starting values, so a later Create begins from the
  // same values as a first one.
  state.Running = false;
  state.SessionState = XR_SESSION_STATE_UNKNOWN;
}

void ReleaseInstance(OpenXrLinkState& state) {
  // The session is released first because its handles are children of the instance.
  ReleaseSession(state);
  // After the instance is lost only its destruction is still allowed.
  if (state.Instance != XR_NULL_HANDLE) state.Xr.DestroyInstance(state.Instance);
  state.Instance = XR_NULL_HANDLE;
  state.System = XR_NULL_SYSTEM_ID;
}

void MarkLost(OpenXrLinkState& state) {
  // Marks the loss once: a repeat call returns here, so the report and the " (lost)" suffix on
  // VersionText appear only once.
  if (state.Lost) return;
  Report("the OpenXR runtime was lost");
  state.Lost = true;
  state.VersionText += " (lost)";
  state.Running = false;
  state.Session = XR_NULL_HANDLE;  // gone with the runtime
  // Clearing the handles before ReleaseInstance means none of them is passed to the runtime again;
  // only the instance itself is still destroyed.
  state.ActionSet = XR_NULL_HANDLE;
  state.BaseSpace = state.ViewSpace = XR_NULL_HANDLE;
  state.GripSpaces = {};
  ReleaseInstance(state);
}

// Records each new state and acts on three kinds: READY begins the session, STOPPING ends it, and
// EXITING or LOSS_PENDING tear everything down. Other states only update SessionState, which
// GetSessionStatus reads for visibility.
void OnSessionState(OpenXrLinkState& state, XrSessionState next) {
  state.SessionState = next;
  switch (next) {
    case XR_SESSION_STATE_READY: {
      XrSessionBeginInfo begin{XR_TYPE_SESSION_BEGIN_INFO};
      // Ignored by a headless session, but it must name a valid type.
      begin.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
      // Running turns true only when BeginSession succeeds; Create's wait loop watches for exactly
      // this.
      if (CheckOpenXrResult(state, state.Xr.BeginSession(state.Session, &begin)))
        state.Running = true;
      break;
    }
    case XR_SESSION_STATE_STOPPING:
      // Running is cleared whatever EndSession returns, so the link stops treating the session as
      // begun.
      CheckOpenXrResult(state, state.Xr.EndSession(state.Session));
      state.Running = false;
      break;
    case XR_SESSION_STATE_EXITING:
    case XR_SESSION_STATE_LOSS_PENDING:
      // The runtime is going away or asks its clients to leave: the session
      // ends here and the link reports the runtime as lost.
      state.Running = false;
      // Only EXITING sets ShouldQuit for GetSessionStatus; LOSS_PENDING reports just the loss.
      state.ExitRequested = next == XR_SESSION_STATE_EXITING;
      // ReleaseSession runs while Lost is still false, so the session's handles are really
      // destroyed before MarkLost drops the instance.
      ReleaseSession(state);
      MarkLost(state);
      break;
    default:
      break;
  }
}

// Uses STAGE as the base space when the runtime lists it, LOCAL otherwise, and makes a VIEW space
// for the head. A failed listing leaves no types and falls back to LOCAL. Returns false as soon as
// either space cannot be created.
bool CreateSpaces(OpenXrLinkState& state) {
  uint32_t count = 0;
  std::vector<XrReferenceSpaceType> types;
  if (CheckOpenXrResult(state,
                        state.Xr.EnumerateReferenceSpaces(state.Session, 0, &count, nullptr))) {
    types.resize(count);
    if (!CheckOpenXrResult(
            state, state.Xr.EnumerateReferenceSpaces(state.Session, count, &count, types.data())))
      types.clear();
    types.resize(count);
  }
  state.BaseIsStage = false;
  for (XrReferenceSpaceType t : types)
    if (t == XR_REFERENCE_SPACE_TYPE_STAGE) state.BaseIsStage = true;

  XrReferenceSpaceCreateInfo info{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
  // The other pose fields are zero from the value-initialised struct, so both spaces sit at their
  // reference origin with no rotation.
  info.poseInReferenceSpace.orientation.w = 1.0f;
  info.referenceSpaceType =
      state.BaseIsStage ? XR_REFERENCE_SPACE_TYPE_STAGE : XR_REFERENCE_SPACE_TYPE_LOCAL;
  if (!CheckOpenXrResult(state,
                         state.Xr.CreateReferenceSpace(state.Session, &info, &state.BaseSpace)))
    return false;
  info.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_VIEW;
  return CheckOpenXrResult(state,
                           state.Xr.CreateReferenceSpace(state.Session, &info, &state.ViewSpace));
}

// The description's fixed parts: names, vendor, tracking and image sizes.
void DescribeSystem(OpenXrLinkState& state) {
  // Fields the runtime does not answer keep their zero values; a failed system query leaves name,
  // vendor and tracking caps empty.
  ovrHmdDesc desc{};
  XrSystemProperties system{XR_TYPE_SYSTEM_PROPERTIES};
  if (CheckOpenXrResult(state,
                        state.Xr.GetSystemProperties(state.Instance, state.System, &system))) {
    CopyText(desc.ProductName, sizeof(desc.ProductName), system.systemName);
    desc.VendorId = static_cast<int16_t>(system.vendorId);
    if (system.trackingProperties.orientationTracking) {
      desc.AvailableTrackingCaps |= ovrTrackingCap_Orientation;
    }
    if (system.trackingProperties.positionTracking)
      desc.AvailableTrackingCaps |= ovrTrackingCap_Position;
    desc.DefaultTrackingCaps = desc.AvailableTrackingCaps;
  }
  XrInstanceProperties instance{XR_TYPE_INSTANCE_PROPERTIES};
  if (CheckOpenXrResult(state, state.Xr.GetInstanceProperties(state.Instance, &instance)))
    CopyText(desc.Manufacturer, sizeof(desc.Manufacturer), instance.runtimeName);

  uint32_t count = 0;
  // Both entries are typed before the call and the capacity is exactly two; any failure or a view
  // count other than two clears Views and leaves the resolution at zero.
  state.Views = {{{XR_TYPE_VIEW_CONFIGURATION_VIEW}, {XR_TYPE_VIEW_CONFIGURATION_VIEW}}};
  if (CheckOpenXrResult(
          state, state.Xr.EnumerateViewConfigurationViews(state.Instance, state.System,
                                                          XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO,
                                                          2, &count, state.Views.data())) &&
      count == 2) {
    // Both eyes' recommended images side by side.
    desc.Resolution.w = static_cast<int>(state.Views[0].recommendedImageRectWidth +
                                         state.Views[1].recommendedImageRectWidth);
    // The height is the taller eye's: views of 1440x1600 and 1440x1584 give 2880x1600.
    desc.Resolution.h = static_cast<int>(std::max(state.Views[0].recommendedImageRectHeight,
                                                  state.Views[1].recommendedImageRectHeight));
  } else {
    state.Views = {};
  }
  // Desc is replaced whole; Create adds the refresh rate to it afterwards.
  state.Desc = desc;
}

}  // namespace

// One process-wide record, made on first use; every function in this file reads and changes this
// same state.
OpenXrLinkState& OpenXrState() {
  static OpenXrLinkState state;
  return state;
}

ovrSession OpenXrSessionHandle() {
  // The address of a private static byte serves as the one session handle: non-null, unique in the
  // process and the same on every call. The real XrSession stays in the state.
  static char handle;
  return reinterpret_cast<ovrSession>(&handle);
}

// True only for that handle while a session exists and the runtime is not lost.
bool IsOpenXrSession(ovrSession session) {
  const OpenXrLinkState& state = OpenXrState();
  return session != nullptr && session == OpenXrSessionHandle() && !state.Lost &&
         state.Session != XR_NULL_HANDLE;
}

bool CheckOpenXrResult(OpenXrLinkState& state, XrResult result) {
  // Loss from any checked call funnels through here: either loss code marks the link lost,
  // whatever the caller then does with the result.
  if (result == XR_ERROR_INSTANCE_LOST || result == XR_ERROR_SESSION_LOST) MarkLost(state);
  return XR_SUCCEEDED(result);
}

void PumpOpenXrEvents(OpenXrLinkState& state) {
  // Drains the event queue until PollEvent returns anything but XR_SUCCESS; an empty queue ends
  // the loop without marking a loss. The loop also stops once a handled event has lost the
  // runtime.
  while (!state.Lost && state.Instance != XR_NULL_HANDLE) {
    XrEventDataBuffer event{XR_TYPE_EVENT_DATA_BUFFER};
    const XrResult result = state.Xr.PollEvent(state.Instance, &event);
    if (result != XR_SUCCESS) {
      CheckOpenXrResult(state, result);
      return;
    }
    switch (event.type) {
      case XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED: {
        // The buffer is OpenXR's generic event container; its type field says which event struct
        // it holds.
        const auto& changed = reinterpret_cast<const XrEventDataSessionStateChanged&>(event);
        // Events for a session already released, or another session, are ignored.
        if (changed.session == state.Session && state.Session != XR_NULL_HANDLE)
          OnSessionState(state, changed.state);
        break;
      }
      case XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING:
        // The session is released while the runtime still answers, then the link is marked lost
        // and polling stops, since the instance is gone.
        ReleaseSession(state);
        MarkLost(state);
        return;
      default:
        break;
    }
  }
}

namespace {

// Why a start failed, kept for ovr_GetLastErrorInfo.
ovrResult Refuse(OpenXrLinkState& state, std::string why) {
  // Records the reason for GetLastErrorInfo and returns the same code, so callers can write return
  // Refuse(...).
  state.LastResult = ovrError_Initialize;
  state.LastError = std::move(why);
  return ovrError_Initialize;
}

}  // namespace

namespace openxr_link {

ovrResult Initialize(const ovrInitParams* params) {
  if (params == nullptr) return ovrError_InvalidParameter;
  OpenXrLinkState& state = OpenXrState();
  // Any earlier instance is released and the whole record reset to its defaults, so a repeated
  // Initialize starts over, clearing Lost and the last error.
  Shutdown();
  state = OpenXrLinkState{};

  const std::vector<std::string> offered = RuntimeExtensions();
  if (offered.empty()) {
    return Refuse(state, "no OpenXR runtime could be reached (see XR_RUNTIME_JSON)");
  }
  std::vector<const char*> enabled;
  // The headless and clock extensions are required; missing either refuses the start with that
  // extension's name in the message.
  for (const char* name : {XR_MND_HEADLESS_EXTENSION_NAME, OpenXrClockExtension()}) {
    if (!Offers(offered, name)) {
      return Refuse(state, std::string("the OpenXR runtime lacks the extension ") + name);
    }
    enabled.push_back(name);
  }
  // The refresh-rate extension is optional; whether it was enabled also tells LoadOpenXrFunctions
  // whether to look up its function.
  const bool refreshRate = Offers(offered, XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME);
  if (refreshRate) enabled.push_back(XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME);
  ChooseDeviceExtensions(offered, state.Devices, enabled);

  XrInstanceCreateInfo create{XR_TYPE_INSTANCE_CREATE_INFO};
  CopyText(create.applicationInfo.applicationName, XR_MAX_APPLICATION_NAME_SIZE, "Telvane");
  create.applicationInfo.applicationVersion = 1;
  CopyText(create.applicationInfo.engineName, XR_MAX_ENGINE_NAME_SIZE, "Telvane");
  create.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 0);
  create.enabledExtensionCount = static_cast<uint32_t>(enabled.size());
  create.enabledExtensionNames = enabled.data();
  // On failure the handle is cleared, so later checks of Instance see no instance.
  const XrResult created = xrCreateInstance(&create, &state.Instance);
  if (XR_FAILED(created)) {
    state.Instance = XR_NULL_HANDLE;
    return Refuse(state, "the OpenXR runtime refused to create an instance (XrResult " +
                             std::to_string(created) + ")");
  }
  // The program never calls ovr_Shutdown: the runtime, which may run threads
  // inside this process, is let go at exit instead. Registered once the
  // loader has made its own process-wide state, so that this runs before
  // that state is torn down.
  static const bool shutdownAtExit = std::atexit([] { Shutdown(); }) == 0;
  (void)shutdownAtExit;
  // If the function table cannot be loaded, the instance is destroyed through the loader call
  // directly, not through state.Xr.
  if (!LoadOpenXrFunctions(state.Instance, refreshRate, state.Xr)) {
    xrDestroyInstance(state.Instance);
    state.Instance = XR_NULL_HANDLE;
    return Refuse(state, "the OpenXR runtime lacks a function the link needs");
  }
  LoadDeviceFunctions(state.Instance, state.Devices);
  XrInstanceProperties properties{XR_TYPE_INSTANCE_PROPERTIES};
  // VersionText becomes, for example, "OpenXR: name 1.2.3" for a runtime reporting version 1.2.3,
  // or plain "OpenXR" if the query fails.
  state.VersionText = "OpenXR";
  if (XR_SUCCEEDED(state.Xr.GetInstanceProperties(state.Instance, &properties))) {
    const XrVersion v = properties.runtimeVersion;
    state.VersionText +=
        ": " + std::string(properties.runtimeName) + " " + std::to_string(XR_VERSION_MAJOR(v)) +
        "." + std::to_string(XR_VERSION_MINOR(v)) + "." + std::to_string(XR_VERSION_PATCH(v));
  }
  return ovrSuccess;
}

void GetLastErrorInfo(ovrErrorInfo* errorInfo) {
  const OpenXrLinkState& state = OpenXrState();
  FillErrorInfo(errorInfo, state.LastResult, state.LastError);
}

void Shutdown() {
  OpenXrLinkState& state = OpenXrState();
  // A session may be destroyed in any state; ending it is only for when
  // the runtime asks (STOPPING).
  if (state.Instance != XR_NULL_HANDLE) ReleaseInstance(state);
}

ovrResult Create(ovrSession* pSession, ovrGraphicsLuid* pLuid) {
  // The LUID is zeroed before any check, so callers get zeros on every path.
  if (pLuid != nullptr) std::memset(pLuid, 0, sizeof(*pLuid));
  if (pSession == nullptr) return ovrError_InvalidParameter;
  *pSession = nullptr;
  OpenXrLinkState& state = OpenXrState();
  // Initialize must have succeeded and the runtime not be lost; only one session exists at a time,
  // so a second Create while one is open returns ovrError_InvalidSession.
  if (state.Instance == XR_NULL_HANDLE || state.Lost) return ovrError_NotInitialized;
  if (state.Session != XR_NULL_HANDLE) return ovrError_InvalidSession;

  XrSystemGetInfo system{XR_TYPE_SYSTEM_GET_INFO};
  system.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
  // No head-mounted system means ovrError_NoHmd; the system id is kept for DescribeSystem and
  // session creation.
  if (!CheckOpenXrResult(state, state.Xr.GetSystem(state.Instance, &system, &state.System)))
    return ovrError_NoHmd;
  DescribeSystem(state);

  // Headless: no graphics binding, so the session neither draws into the
  // headset nor takes the user's focus away from the application in it.
  XrSessionCreateInfo create{XR_TYPE_SESSION_CREATE_INFO};
  create.systemId = state.System;
  if (!CheckOpenXrResult(state, state.Xr.CreateSession(state.Instance, &create, &state.Session))) {
    state.Session = XR_NULL_HANDLE;
    return ovrError_NoHmd;
  }
  // If the spaces or the hand actions fail, everything made so far is released and the session is
  // refused.
  if (!CreateSpaces(state) || !CreateHandActions(state)) {
    ReleaseSession(state);
    return ovrError_NoHmd;
  }
  // Present only when the refresh-rate extension was enabled and its function loaded.
  if (state.Xr.GetDisplayRefreshRateFB != nullptr) {
    float rate = 0.0f;
    if (CheckOpenXrResult(state, state.Xr.GetDisplayRefreshRateFB(state.Session, &rate)))
      state.Desc.DisplayRefreshRate = rate;
  }

  // Waits up to kReadyWait for READY, pumping events every 5 ms, about 400 pumps over 2 s; the
  // begin itself happens inside PumpOpenXrEvents through OnSessionState.
  const auto deadline = std::chrono::steady_clock::now() + kReadyWait;
  PumpOpenXrEvents(state);
  while (!state.Running && !state.Lost && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PumpOpenXrEvents(state);
  }
  // Running still false at the deadline does not fail the call: the handle is returned and later
  // pumps can begin the session. Only a loss during the wait refuses it.
  if (state.Lost) return ovrError_NoHmd;
  *pSession = OpenXrSessionHandle();
  return ovrSuccess;
}

void Destroy(ovrSession session) {
  // Foreign handles are ignored; after a loss the session was already released by MarkLost.
  if (session == nullptr || session != OpenXrSessionHandle()) return;
  OpenXrLinkState& state = OpenXrState();
  if (state.Lost) return;
  ReleaseSession(state);
}

ovrResult GetSessionStatus(ovrSession session, ovrSessionStatus* status) {
  // The status is zeroed after the null check and before the handle check, so even a refused
  // handle gets a zeroed record.
  if (status == nullptr) return ovrError_InvalidParameter;
  *status = ovrSessionStatus{};
  OpenXrLinkState& state = OpenXrState();
  if (session == nullptr || session != OpenXrSessionHandle()) return ovrError_InvalidSession;
  // Events are pumped first so the answer reflects state changes the runtime has queued since the
  // last call.
  PumpOpenXrEvents(state);
  status->DisplayLost = state.Lost ? ovrTrue : ovrFalse;
  status->ShouldQuit = state.ExitRequested ? ovrTrue : ovrFalse;
  // HmdPresent turns false once the session is gone or the runtime lost, while DisplayLost stays
  // false after a plain Destroy.
  status->HmdPresent = IsOpenXrSession(session) ? ovrTrue : ovrFalse;
  status->IsVisible = state.SessionState == XR_SESSION_STATE_VISIBLE ||
                              state.SessionState == XR_SESSION_STATE_FOCUSED
                          ? ovrTrue
                          : ovrFalse;
  return ovrSuccess;
}

}  // namespace openxr_link

}  // namespace telvane
