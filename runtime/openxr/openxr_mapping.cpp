/*
 * Converts OpenXR's answers into the runtime records: poses and velocities, location flags into
 * status bits, field-of-view angles into tangents, a stage extent into a floor rectangle, both
 * hands' controls into one Touch input record, and nanosecond times into seconds and back. Every
 * function is stateless and works only from its arguments. InputStateFromHands relies on
 * ControllerTypesFromHands to fill the record's controller type.
 */
#include "runtime/openxr/openxr_mapping.h"

#include <cmath>

namespace telvane {

namespace {

ovrVector3f Vector(const XrVector3f& v) { return ovrVector3f{v.x, v.y, v.z}; }

// Requires every bit in `bits` to be set, not just any one of them.
bool Has(XrFlags64 flags, XrFlags64 bits) { return (flags & bits) == bits; }

}  // namespace

ovrPosef PoseFromXr(const XrPosef& pose) {
  const XrQuaternionf& q = pose.orientation;
  return ovrPosef{ovrQuatf{q.x, q.y, q.z, q.w}, Vector(pose.position)};
}

// Orientation, position and the two velocities are each gated by their own flag. The caller must
// chain `velocity` to `location` for the runtime to fill its flags at all.
ovrPoseStatef PoseStateFromXr(const XrSpaceLocation& location, const XrSpaceVelocity& velocity,
                              double seconds) {
  ovrPoseStatef state{};
  const ovrPosef pose = PoseFromXr(location.pose);
  if (Has(location.locationFlags, XR_SPACE_LOCATION_ORIENTATION_VALID_BIT))
    state.ThePose.Orientation = pose.Orientation;
  if (Has(location.locationFlags, XR_SPACE_LOCATION_POSITION_VALID_BIT))
    state.ThePose.Position = pose.Position;
  if (Has(velocity.velocityFlags, XR_SPACE_VELOCITY_ANGULAR_VALID_BIT))
    state.AngularVelocity = Vector(velocity.angularVelocity);
  if (Has(velocity.velocityFlags, XR_SPACE_VELOCITY_LINEAR_VALID_BIT))
    state.LinearVelocity = Vector(velocity.linearVelocity);
  state.TimeInSeconds = seconds;
  return state;
}

uint32_t StatusFromLocationFlags(XrSpaceLocationFlags flags) {
  uint32_t status = 0;
  // Counts as tracked only when the value is both valid and tracked; a valid but estimated value
  // adds no bit.
  if (Has(flags,
          XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT))
    status |= ovrStatus_OrientationTracked;
  if (Has(flags, XR_SPACE_LOCATION_POSITION_VALID_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT))
    status |= ovrStatus_PositionTracked;
  return status;
}

// ovrFovPort's fields run up, down, left, right as positive tangents. For example, angleLeft =
// -0.785 rad gives tan(0.785) ≈ 1.0 for the left side.
ovrFovPort FovPortFromXr(const XrFovf& fov) {
  return ovrFovPort{std::tan(fov.angleUp), std::tan(-fov.angleDown), std::tan(-fov.angleLeft),
                    std::tan(fov.angleRight)};
}

std::vector<ovrVector3f> PlayAreaFromBounds(const XrExtent2Df& bounds) {
  // Writing the checks as !(x > 0) rejects NaN as well as zero and negative extents.
  if (!(bounds.width > 0.0f) || !(bounds.height > 0.0f) || !std::isfinite(bounds.width) ||
      !std::isfinite(bounds.height))
    return {};
  // For example, a 3 by 2 extent gives x = 1.5 and z = 1, with corners at (±1.5, 0, ±1) on the
  // floor plane y = 0.
  const float x = bounds.width / 2.0f, z = bounds.height / 2.0f;
  return {{-x, 0.0f, -z}, {x, 0.0f, -z}, {x, 0.0f, z}, {-x, 0.0f, z}};
}

ovrInputState InputStateFromHands(const std::array<HandControls, 2>& hands, double seconds) {
  struct HandBits {
    uint32_t Primary, Secondary, Thumb;
    uint32_t PrimaryTouch, SecondaryTouch, ThumbTouch, ThumbRest, Trigger;
  };
  // Row 0 holds the left hand's X, Y and left-thumb bits, and row 1 the right hand's A, B and
  // right-thumb bits, indexed by the hand number.
  static constexpr HandBits kBits[2] = {
      {ovrButton_X, ovrButton_Y, ovrButton_LThumb, ovrTouch_X, ovrTouch_Y, ovrTouch_LThumb,
       ovrTouch_LThumbRest, ovrTouch_LIndexTrigger},
      {ovrButton_A, ovrButton_B, ovrButton_RThumb, ovrTouch_A, ovrTouch_B, ovrTouch_RThumb,
       ovrTouch_RThumbRest, ovrTouch_RIndexTrigger},
  };
  ovrInputState state{};
  state.TimeInSeconds = seconds;
  for (int h = 0; h < 2; ++h) {
    const HandControls& hand = hands[h];
    if (!hand.Active) continue;
    const HandBits& bits = kBits[h];
    if (hand.PrimaryClick) state.Buttons |= bits.Primary;
    if (hand.SecondaryClick) state.Buttons |= bits.Secondary;
    if (hand.ThumbstickClick) state.Buttons |= bits.Thumb;
    // Menu and System have no hand-specific bits, so either hand sets the shared Enter and Home
    // bits.
    if (hand.Menu) state.Buttons |= ovrButton_Enter;
    if (hand.System) state.Buttons |= ovrButton_Home;
    if (hand.PrimaryTouch) state.Touches |= bits.PrimaryTouch;
    if (hand.SecondaryTouch) state.Touches |= bits.SecondaryTouch;
    if (hand.ThumbstickTouch) state.Touches |= bits.ThumbTouch;
    if (hand.ThumbrestTouch) state.Touches |= bits.ThumbRest;
    if (hand.TriggerTouch) state.Touches |= bits.Trigger;
    // OpenXR reports one value per control: it fills the plain, the
    // dead-zone-free and the raw fields alike.
    state.IndexTrigger[h] = state.IndexTriggerNoDeadzone[h] = state.IndexTriggerRaw[h] =
        hand.IndexTrigger;
    state.HandTrigger[h] = state.HandTriggerNoDeadzone[h] = state.HandTriggerRaw[h] =
        hand.HandTrigger;
    state.Thumbstick[h] = state.ThumbstickNoDeadzone[h] = state.ThumbstickRaw[h] = hand.Thumbstick;
  }
  // An inactive hand adds no button, touch or analog value, and no controller-type bit either.
  state.ControllerType = static_cast<ovrControllerType>(ControllerTypesFromHands(hands));
  return state;
}

unsigned int ControllerTypesFromHands(const std::array<HandControls, 2>& hands) {
  unsigned int types = 0;
  if (hands[0].Active) types |= ovrControllerType_LTouch;
  if (hands[1].Active) types |= ovrControllerType_RTouch;
  return types;
}

// For example, 1,500,000,000 ns gives 1.5 s.
double SecondsFromXrTime(XrTime time) { return static_cast<double>(time) * 1e-9; }

XrTime XrTimeFromSeconds(double seconds) {
  // llround rounds to the nearest nanosecond rather than cutting toward zero; 1.5 s gives
  // 1,500,000,000.
  return static_cast<XrTime>(std::llround(seconds * 1e9));
}

}  // namespace telvane
