// The runtime operations served from an OpenXR runtime, and the link record
// that carries them.
#include "runtime/openxr/openxr_ops.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/openxr/openxr_link.h"
#include "runtime/openxr/openxr_link_state.h"

namespace telvane {

namespace {

// The time a query is answered for: an absolute time above zero (seconds on
// the runtime's clock) asks for that time, zero for now.
XrTime QueryTime(OpenXrLinkState& state, double absTime) {
  // NaN, infinite, zero and negative times all fall back to now. For example, 2.5 asks for
  // 2,500,000,000 ns.
  if (std::isfinite(absTime) && absTime > 0.0) return XrTimeFromSeconds(absTime);
  return OpenXrNow(state);
}

// `space` located in the base space at `time`, with its velocities.
ovrPoseStatef Locate(OpenXrLinkState& state, XrSpace space, XrTime time, uint32_t& status) {
  // Reset first so that every early return reports nothing tracked.
  status = 0;
  // A missing space or a zero time returns an all-zero pose without asking the runtime.
  if (space == XR_NULL_HANDLE || time == 0) return ovrPoseStatef{};
  XrSpaceVelocity velocity{XR_TYPE_SPACE_VELOCITY};
  // Chaining velocity through the next pointer lets a single LocateSpace call fill both
  // structures.
  XrSpaceLocation location{XR_TYPE_SPACE_LOCATION, &velocity};
  if (!CheckOpenXrResult(state, state.Xr.LocateSpace(space, state.BaseSpace, time, &location)))
    return ovrPoseStatef{};
  status = StatusFromLocationFlags(location.locationFlags);
  return PoseStateFromXr(location, velocity, SecondsFromXrTime(time));
}

// Whether the session is there to be asked, after handling the runtime's
// news.
bool Live(ovrSession session) {
  // A foreign handle is rejected before pumping. Pumping can end or lose the session, so the
  // session is checked again afterwards.
  if (session == nullptr || session != OpenXrSessionHandle()) return false;
  PumpOpenXrEvents(OpenXrState());
  return IsOpenXrSession(session);
}

}  // namespace

namespace openxr_link {

const char* GetVersionString() {
  const OpenXrLinkState& state = OpenXrState();
  // Falls back to a bare name until VersionText has been filled.
  if (state.VersionText.empty()) return "OpenXR";
  return state.VersionText.c_str();
}

ovrHmdDesc GetHmdDesc(ovrSession session) {
  if (!Live(session)) return ovrHmdDesc{};
  OpenXrLinkState& state = OpenXrState();
  // The fields of view are refreshed only while running; otherwise the last stored description is
  // returned.
  if (state.Running) {
    XrViewLocateInfo info{XR_TYPE_VIEW_LOCATE_INFO};
    info.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
    info.displayTime = OpenXrNow(state);
    info.space = state.ViewSpace;
    XrViewState viewState{XR_TYPE_VIEW_STATE};
    XrView views[2] = {{XR_TYPE_VIEW}, {XR_TYPE_VIEW}};
    uint32_t count = 0;
    // Both views must come back, or the previously stored fields of view are kept.
    if (info.displayTime != 0 &&
        CheckOpenXrResult(
            state, state.Xr.LocateViews(state.Session, &info, &viewState, 2, &count, views)) &&
        count == 2) {
      for (int eye = 0; eye < 2; ++eye) {
        // OpenXR has one field of view per eye: it is both the default and
        // the largest.
        state.Desc.DefaultEyeFov[eye] = state.Desc.MaxEyeFov[eye] = FovPortFromXr(views[eye].fov);
      }
    }
  }
  // LocateViews may have lost the link, in which case an empty description is returned instead of
  // a stale one.
  if (state.Lost) return ovrHmdDesc{};
  return state.Desc;
}

// The runtime has no integer properties: reads give the default, writes fail.
int GetInt(ovrSession, const char*, int defaultVal) { return defaultVal; }

ovrBool SetInt(ovrSession, const char*, int) { return ovrFalse; }

ovrSizei GetFovTextureSize(ovrSession session, ovrEyeType eye, ovrFovPort,
                           float pixelsPerDisplayPixel) {
  // The eye check guards the index into Views.
  if (!Live(session) || (eye != ovrEye_Left && eye != ovrEye_Right)) return ovrSizei{};
  if (!std::isfinite(pixelsPerDisplayPixel) || pixelsPerDisplayPixel <= 0.0f) return ovrSizei{};
  const XrViewConfigurationView& view = OpenXrState().Views[eye];
  const double density = pixelsPerDisplayPixel;
  // The scale is applied to the runtime's recommended size and rounded up. For example, a width of
  // 1440 at 1.25 gives 1800, and 1441 at 1.25 (1801.25) gives 1802.
  return ovrSizei{static_cast<int>(std::ceil(view.recommendedImageRectWidth * density)),
                  static_cast<int>(std::ceil(view.recommendedImageRectHeight * density))};
}

unsigned int GetConnectedControllerTypes(ovrSession session) {
  if (!Live(session)) return 0;
  return ControllerTypesFromHands(ReadHands(OpenXrState()));
}

ovrResult GetInputState(ovrSession session, ovrControllerType controllerType,
                        ovrInputState* inputState) {
  if (inputState == nullptr) return ovrError_InvalidParameter;
  *inputState = ovrInputState{};
  if (!Live(session)) return ovrError_InvalidSession;
  const unsigned int requested = static_cast<unsigned int>(controllerType);
  // The request must include at least one Touch bit; any other controller type is reported
  // unavailable.
  if ((requested & ovrControllerType_Touch) == 0) return ovrError_DeviceUnavailable;
  OpenXrLinkState& state = OpenXrState();
  std::array<HandControls, 2> hands = ReadHands(state);
  // A hand that was not requested is cleared, so it adds no input and does not count as connected.
  if ((requested & ovrControllerType_LTouch) == 0) hands[0] = HandControls{};
  if ((requested & ovrControllerType_RTouch) == 0) hands[1] = HandControls{};
  if (!hands[0].Active && !hands[1].Active) return ovrError_DeviceUnavailable;
  *inputState = InputStateFromHands(hands, SecondsFromXrTime(OpenXrNow(state)));
  return ovrSuccess;
}

ovrTrackingState GetTrackingState(ovrSession session, double absTime, ovrBool) {
  ovrTrackingState tracking{};
  // The calibrated origin gets an identity orientation only in the answers given for a live
  // session; a dead session gets all zeros.
  tracking.CalibratedOrigin.Orientation.w = 1.0f;
  if (!Live(session)) return ovrTrackingState{};
  OpenXrLinkState& state = OpenXrState();
  if (!state.Running) return tracking;
  const XrTime time = QueryTime(state, absTime);
  // The same time is used for the head and both hands, so all three poses are sampled together.
  tracking.HeadPose = Locate(state, state.ViewSpace, time, tracking.StatusFlags);
  for (int hand = 0; hand < 2 && !state.Lost; ++hand)
    tracking.HandPoses[hand] =
        Locate(state, state.GripSpaces[hand], time, tracking.HandStatusFlags[hand]);
  if (state.Lost) return ovrTrackingState{};
  return tracking;
}

// OpenXR has no tracked objects besides the head and hands: they are never
// connected.
ovrResult GetDevicePoses(ovrSession session, ovrTrackedDeviceType*, int deviceCount, double,
                         ovrPoseStatef* outDevicePoses) {
  // The caller's buffer is zeroed even when the session is not live.
  if (outDevicePoses != nullptr && deviceCount > 0)
    std::memset(outDevicePoses, 0, sizeof(ovrPoseStatef) * static_cast<std::size_t>(deviceCount));
  return Live(session) ? ovrError_DeviceUnavailable : ovrError_InvalidSession;
}

unsigned int GetTrackerCount(ovrSession) { return 0; }

ovrTrackerDesc GetTrackerDesc(ovrSession, unsigned int) { return ovrTrackerDesc{}; }

ovrTrackerPose GetTrackerPose(ovrSession, unsigned int) { return ovrTrackerPose{}; }

ovrResult GetBoundaryGeometry(ovrSession session, ovrBoundaryType boundaryType,
                              ovrVector3f* outFloorPoints, int* outFloorPointsCount) {
  if (outFloorPointsCount == nullptr) return ovrError_InvalidParameter;
  // The incoming count is the caller's capacity. The count is then zeroed so that every early
  // return reports no points.
  const int room = *outFloorPointsCount;
  *outFloorPointsCount = 0;
  if (!Live(session)) return ovrError_InvalidSession;
  // OpenXR reports no outer boundary, only the stage's rectangle.
  if (boundaryType != ovrBoundary_PlayArea) return ovrSuccess;
  OpenXrLinkState& state = OpenXrState();
  // Only a STAGE base space has bounds to report; a LOCAL base answers success with no points.
  if (!state.BaseIsStage) return ovrSuccess;
  XrExtent2Df bounds{};
  if (!CheckOpenXrResult(state, state.Xr.GetReferenceSpaceBoundsRect(
                                    state.Session, XR_REFERENCE_SPACE_TYPE_STAGE, &bounds)))
    return ovrSuccess;
  const std::vector<ovrVector3f> points = PlayAreaFromBounds(bounds);
  const int count = static_cast<int>(points.size());
  // A null buffer is a count-only query: it reports how many points there are and writes none.
  if (outFloorPoints == nullptr) {
    *outFloorPointsCount = count;
    return ovrSuccess;
  }
  // Never more than the caller made room for.
  const int written = room < count ? (room > 0 ? room : 0) : count;
  for (int i = 0; i < written; ++i) outFloorPoints[i] = points[static_cast<std::size_t>(i)];
  *outFloorPointsCount = written;
  return ovrSuccess;
}

void ReadDevices(ovrSession session, double absTime, DeviceReadings* readings) {
  // Does nothing for a null output or a session that is not live, leaving the readings untouched.
  if (readings == nullptr || !Live(session)) return;
  ReadOpenXrDevices(OpenXrState(), absTime, *readings);
}

}  // namespace openxr_link

namespace {

// Hands other than 0 and 1 get an empty string. Events are pumped first so the read sees the
// current session state.
const char* HandProfileTitle(int hand) {
  if (hand != 0 && hand != 1) return "";
  OpenXrLinkState& state = OpenXrState();
  PumpOpenXrEvents(state);
  // The pointer refers into state.HandProfiles and stays valid only until the next read for this
  // hand.
  return ReadHandProfile(state, hand).c_str();
}

}  // namespace

const RuntimeLink& OpenXrRuntimeLink() {
// Each operation listed by TELVANE_OVR_OPERATIONS expands to a designated initializer `.Op =
// &openxr_link::Op,`. The last expansion's trailing comma is followed by ReadDevices.
#define TELVANE_OPENXR_OPERATION(Result, Op, Params, Args) .Op = &openxr_link::Op,
  // A function-local static is built once on the first call, and every call returns the same
  // record.
  static const RuntimeLink link{
      .Name = "OpenXR",
      .Title = "OpenXR",
      .WritesHudMode = false,
      .HandProfile = &HandProfileTitle,
      TELVANE_OVR_OPERATIONS(TELVANE_OPENXR_OPERATION).ReadDevices = &openxr_link::ReadDevices};
#undef TELVANE_OPENXR_OPERATION
  return link;
}

}  // namespace telvane
