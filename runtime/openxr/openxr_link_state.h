// The OpenXR link's process-wide state: the instance, the one session, its
// spaces and action set, and whether the runtime went away. Single-threaded,
// as its one caller is.
#pragma once

#include <array>
#include <string>

#include "records/ovr_records.h"
#include "runtime/openxr/openxr_bindings.h"
#include "runtime/openxr/openxr_devices.h"
#include "runtime/openxr/openxr_functions.h"
#include "runtime/openxr/openxr_mapping.h"

namespace telvane {

struct OpenXrLinkState {
  OpenXrFunctions Xr;
  XrInstance Instance = XR_NULL_HANDLE;
  XrSystemId System = XR_NULL_SYSTEM_ID;
  XrSession Session = XR_NULL_HANDLE;
  XrSessionState SessionState = XR_SESSION_STATE_UNKNOWN;
  bool Running = false;  // between xrBeginSession and xrEndSession
  bool Lost = false;     // the instance or the session was lost: nothing more is asked
  bool ExitRequested = false;
  // Why the last ovr_Initialize failed; empty after one that succeeded.
  ovrResult LastResult = ovrSuccess;
  std::string LastError;

  std::string VersionText;  // "OpenXR: <runtime> <version>"
  ovrHmdDesc Desc{};        // all but the fields of view, filled when the session starts
  std::array<XrViewConfigurationView, 2> Views{};

  XrSpace BaseSpace = XR_NULL_HANDLE;  // STAGE, or LOCAL where there is no STAGE
  bool BaseIsStage = false;
  XrSpace ViewSpace = XR_NULL_HANDLE;
  XrActionSet ActionSet = XR_NULL_HANDLE;
  std::array<XrAction, kHandActionCount> Actions{};
  std::array<XrPath, 2> HandPaths{};  // /user/hand/left, /user/hand/right
  std::array<XrSpace, 2> GripSpaces{};
  // What HandProfile last read for each hand: the profile's title.
  std::array<std::string, 2> HandProfiles{};
  OpenXrDevices Devices;  // trackers, hand joints and gaze, where offered
};

OpenXrLinkState& OpenXrState();

// The handle ovr_Create hands out for the link's one session.
ovrSession OpenXrSessionHandle();

// Whether `session` is the link's session and the runtime has not gone away.
bool IsOpenXrSession(ovrSession session);

// Handles the runtime's pending events: starts the session when it is ready,
// ends it when stopping, lets it go when it is lost or exiting.
void PumpOpenXrEvents(OpenXrLinkState& state);

// Notes a result of a runtime call: a lost instance or session leaves the
// link in its lost state (every operation then answers "none"). Returns
// whether the call succeeded.
bool CheckOpenXrResult(OpenXrLinkState& state, XrResult result);

// The runtime's clock now, as XrTime.
XrTime OpenXrNow(OpenXrLinkState& state);

// Reads both hands' controls through the action set (syncing it first).
std::array<HandControls, 2> ReadHands(OpenXrLinkState& state);

// The title of the interaction profile the runtime bound for a hand (0 left,
// 1 right), kept in state.HandProfiles; empty when none is bound yet.
const std::string& ReadHandProfile(OpenXrLinkState& state, int hand);

// Creates the action set with its bindings for every profile and attaches
// it to the session; false if the runtime refused.
bool CreateHandActions(OpenXrLinkState& state);

}  // namespace telvane
