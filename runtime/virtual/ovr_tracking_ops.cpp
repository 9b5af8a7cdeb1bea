// Runtime operations about tracked devices and controller input.
#include <cmath>

#include "runtime/ovr_api.h"
#include "runtime/virtual/controller_model.h"
#include "runtime/virtual/headset_state.h"
#include "runtime/virtual/motion_model.h"
#include "runtime/virtual/non_finite.h"
#include "runtime/virtual/virtual_ops.h"

namespace telvane {
namespace {

// These buttons are removed from a Touch reading when the left controller is absent. kRightButtons
// does the same for the right.
constexpr uint32_t kLeftButtons =
    ovrButton_X | ovrButton_Y | ovrButton_LThumb | ovrButton_LShoulder | ovrButton_Enter;
constexpr uint32_t kRightButtons =
    ovrButton_A | ovrButton_B | ovrButton_RThumb | ovrButton_RShoulder | ovrButton_Home;
// These touch bits are cleared when the left hand is absent, and kRightTouches is cleared for the
// right. Both masks are applied with &=~ after the model fills every bit.
constexpr uint32_t kLeftTouches = 0x0000ff00;
constexpr uint32_t kRightTouches = 0x000000ff;

// The clock a query is answered for: an absolute time above zero asks for
// the state at that time (the model predicts it exactly), zero for now.
double QueryTime(double absTime) {
  // For example, absTime 12.5 answers for 12.5 seconds, while 0, -1 or NaN answer for the current
  // runtime clock.
  return std::isfinite(absTime) && absTime > 0.0 ? absTime : RuntimeClock();
}

bool Connected(unsigned int mask) {
  // This is true when any bit of mask is connected. For ovrControllerType_Touch, either hand alone
  // is enough.
  return (HeadsetState().Scenario.ConnectedControllers & mask) != 0;
}

void ClearHand(ovrInputState& state, int hand) {
  // This zeroes the analog values of one hand (0 left, 1 right). The caller masks that hand's
  // buttons and touches separately.
  state.IndexTrigger[hand] = state.HandTrigger[hand] = 0.0f;
  state.IndexTriggerNoDeadzone[hand] = state.HandTriggerNoDeadzone[hand] = 0.0f;
  state.IndexTriggerRaw[hand] = state.HandTriggerRaw[hand] = 0.0f;
  state.Thumbstick[hand] = state.ThumbstickNoDeadzone[hand] = state.ThumbstickRaw[hand] =
      ovrVector2f{0.0f, 0.0f};
}

ovrResult FillTouch(unsigned int requested, double t, ovrInputState& state) {
  const VirtualHeadsetScenario& scenario = HeadsetState().Scenario;
  // Only hands both requested and connected count. For example, asking for Touch with only LTouch
  // connected yields LTouch, and the right hand is cleared below.
  const unsigned int available =
      requested & scenario.ConnectedControllers & ovrControllerType_Touch;
  if (available == 0) return ovrError_DeviceUnavailable;
  // Both hands are taken from one model sample, and then the absent hand is erased.
  state = TouchInputAt(t, scenario.Motion);
  if ((available & ovrControllerType_LTouch) == 0) {
    ClearHand(state, 0);
    state.Buttons &= ~kLeftButtons;
    state.Touches &= ~kLeftTouches;
  }
  if ((available & ovrControllerType_RTouch) == 0) {
    ClearHand(state, 1);
    state.Buttons &= ~kRightButtons;
    state.Touches &= ~kRightTouches;
  }
  // ControllerType reports what was actually filled, which may be narrower than what was
  // requested.
  state.ControllerType = static_cast<ovrControllerType>(available);
  return ovrSuccess;
}

// A gamepad: the same sticks and triggers as the hands, the four face buttons.
ovrResult FillXBox(double t, ovrInputState& state) {
  if (!Connected(ovrControllerType_XBox)) return ovrError_DeviceUnavailable;
  state = TouchInputAt(t, HeadsetState().Scenario.Motion);
  // Only the four face buttons are kept. The sticks and triggers of the Touch model stay as
  // filled.
  state.Buttons &= ovrButton_A | ovrButton_B | ovrButton_X | ovrButton_Y;
  // Touch bits are cleared, since a gamepad reports none.
  state.Touches = 0;
  state.ControllerType = ovrControllerType_XBox;
  return ovrSuccess;
}

ovrResult FillRemote(double t, ovrInputState& state) {
  if (!Connected(ovrControllerType_Remote)) return ovrError_DeviceUnavailable;
  // Only Buttons and ControllerType are written. Every other member keeps the zeros GetInputState
  // set before calling.
  state.Buttons = RemoteButtonsAt(t, HeadsetState().Scenario.Motion);
  state.ControllerType = ovrControllerType_Remote;
  return ovrSuccess;
}

ovrResult FillInput(ovrControllerType type, double t, ovrInputState& state) {
  switch (type) {
    case ovrControllerType_LTouch:
    case ovrControllerType_RTouch:
    case ovrControllerType_Touch:
      return FillTouch(static_cast<unsigned int>(type), t, state);
    case ovrControllerType_Remote:
      return FillRemote(t, state);
    case ovrControllerType_XBox:
      return FillXBox(t, state);
    // Active takes the first connected kind in the order Touch, Remote, XBox. With nothing
    // connected, the XBox fill reports DeviceUnavailable.
    case ovrControllerType_Active:
      if (Connected(ovrControllerType_Touch)) return FillTouch(ovrControllerType_Touch, t, state);
      if (Connected(ovrControllerType_Remote)) return FillRemote(t, state);
      return FillXBox(t, state);
    // Types outside the cases above, such as a combination of bits other than the Touch pair, are
    // refused.
    default:
      return ovrError_InvalidParameter;
  }
}

ovrPoseStatef DevicePose(ovrTrackedDeviceType type, const PlayRegion& region, double t,
                         bool& known) {
  const VirtualHeadsetScenario& scenario = HeadsetState().Scenario;
  // known stays true for every listed type, even a disconnected one, whose pose is zero. Only
  // types outside the switch clear it.
  known = true;
  switch (type) {
    case ovrTrackedDevice_HMD:
      return HeadPoseAt(region, t, scenario.Motion);
    case ovrTrackedDevice_LTouch:
    case ovrTrackedDevice_RTouch: {
      // Hand indices are 0 for left and 1 for right, matching HandPoses and the Touch input
      // arrays.
      const int hand = type == ovrTrackedDevice_LTouch ? 0 : 1;
      if (!Connected(hand == 0 ? ovrControllerType_LTouch : ovrControllerType_RTouch)) return {};
      return HandPoseAt(region, hand, t, scenario.Motion);
    }
    case ovrTrackedDevice_Object0:
    case ovrTrackedDevice_Object1:
    case ovrTrackedDevice_Object2:
    case ovrTrackedDevice_Object3: {
      const int object = type == ovrTrackedDevice_Object0   ? 0
                         : type == ovrTrackedDevice_Object1 ? 1
                         : type == ovrTrackedDevice_Object2 ? 2
                                                            : 3;
      // The object's controller bit is taken as Object0's bit shifted by the object index, with
      // Object0 to Object3 mapped to 0 to 3 above.
      if (!Connected(static_cast<unsigned int>(ovrControllerType_Object0) << object)) return {};
      return ObjectPoseAt(region, object, t, scenario.Motion);
    }
    default:
      known = false;
      return {};
  }
}

}  // namespace

namespace virtual_headset {

unsigned int GetConnectedControllerTypes(ovrSession session) {
  return IsLiveSession(session) ? HeadsetState().Scenario.ConnectedControllers : 0u;
}

// The third argument is ignored, and a dead session gets an all-zero state.
ovrTrackingState GetTrackingState(ovrSession session, double absTime, ovrBool) {
  ovrTrackingState state{};
  if (!IsLiveSession(session)) return state;
  const VirtualHeadsetScenario& scenario = HeadsetState().Scenario;
  const double t = QueryTime(absTime);
  const PlayRegion region = PlayRegionOf(scenario);
  state.HeadPose = HeadPoseAt(region, t, scenario.Motion);
  // The head always reports both orientation and position as tracked.
  state.StatusFlags = ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
  for (int hand = 0; hand < 2; ++hand) {
    if (!Connected(hand == 0 ? ovrControllerType_LTouch : ovrControllerType_RTouch)) continue;
    state.HandPoses[hand] = HandPoseAt(region, hand, t, scenario.Motion);
    // A connected hand always has orientation. Position tracking is added only when the motion
    // model says so at time t.
    state.HandStatusFlags[hand] = ovrStatus_OrientationTracked;
    if (HandPositionTrackedAt(hand, t, scenario.Motion))
      state.HandStatusFlags[hand] |= ovrStatus_PositionTracked;
  }
  // The origin orientation is the identity quaternion, and its position stays at zero.
  state.CalibratedOrigin.Orientation = ovrQuatf{0.0f, 0.0f, 0.0f, 1.0f};
  // Injection runs last, so the scenario's NaN or infinity overwrites values already computed
  // above.
  InjectNonFinite(scenario.NonFinite, state);
  return state;
}

ovrResult GetDevicePoses(ovrSession session, ovrTrackedDeviceType* deviceTypes, int deviceCount,
                         double absTime, ovrPoseStatef* outDevicePoses) {
  // A count of zero allows null arrays. A negative count, or a missing array with a positive
  // count, fails before anything is written.
  if (deviceCount < 0 || (deviceCount > 0 && (deviceTypes == nullptr || outDevicePoses == nullptr)))
    return ovrError_InvalidParameter;
  // Outputs are zeroed before the session check, so a dead session leaves every pose defined.
  for (int i = 0; i < deviceCount; ++i) outDevicePoses[i] = ovrPoseStatef{};
  if (!IsLiveSession(session)) return ovrError_InvalidSession;
  const VirtualHeadsetScenario& scenario = HeadsetState().Scenario;
  const double t = QueryTime(absTime);
  const PlayRegion region = PlayRegionOf(scenario);
  ovrResult result = ovrSuccess;
  for (int i = 0; i < deviceCount; ++i) {
    bool known = false;
    outDevicePoses[i] = DevicePose(deviceTypes[i], region, t, known);
    // An unknown type fails the call, but the loop goes on, so the other entries are still filled.
    if (!known) result = ovrError_InvalidParameter;
    // A pose whose TimeInSeconds is zero, such as the empty pose of a disconnected device, gets no
    // injected values.
    if (known && outDevicePoses[i].TimeInSeconds != 0.0)
      InjectNonFinite(scenario.NonFinite, outDevicePoses[i]);
  }
  return result;
}

ovrResult GetInputState(ovrSession session, ovrControllerType controllerType,
                        ovrInputState* inputState) {
  if (inputState == nullptr) return ovrError_InvalidParameter;
  *inputState = ovrInputState{};
  // The state is already zeroed here, so an invalid session returns a cleared record.
  if (!IsLiveSession(session)) return ovrError_InvalidSession;
  // Input is always answered for the current clock, since this call takes no time argument.
  const double t = RuntimeClock();
  const ovrResult result = FillInput(controllerType, t, *inputState);
  // A failed fill may have written part of the record, so it is cleared again before returning.
  if (OVR_FAILURE(result)) {
    *inputState = ovrInputState{};
    return result;
  }
  inputState->TimeInSeconds = t;
  // A remote reading carries only buttons, so it gets no non-finite values.
  if (inputState->ControllerType != ovrControllerType_Remote)
    InjectNonFinite(HeadsetState().Scenario.NonFinite, *inputState);
  return ovrSuccess;
}

}  // namespace virtual_headset
}  // namespace telvane
