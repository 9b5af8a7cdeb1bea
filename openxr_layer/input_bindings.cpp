/*
 * Maps binding paths to controls and moves control values between a take's ReplayInputs and the
 * application. ParseBinding matches the component after a hand's input prefix against
 * kHandControls, or the gaze path as a whole. ControlValue, ControlVector, StoreControl and
 * StoreControlVector then read or write one hand's inputs. They use BitOf for controls that are a
 * button or touch bit and the analog fields for the rest. Hand 0 is left and hand 1 is right.
 */
#include "openxr_layer/input_bindings.h"

#include <cmath>
#include <utility>

#include "records/ovr_records.h"

namespace telvane {

namespace {

struct Named {
  std::string_view Component;
  Control What;
};

// The components after ".../input/", with and without their last part as
// OpenXR lets a binding name them.
constexpr Named kHandControls[] = {
    {"x/click", Control::PrimaryClick},
    {"a/click", Control::PrimaryClick},
    {"x", Control::PrimaryClick},
    {"a", Control::PrimaryClick},
    {"x/touch", Control::PrimaryTouch},
    {"a/touch", Control::PrimaryTouch},
    {"y/click", Control::SecondaryClick},
    {"b/click", Control::SecondaryClick},
    {"y", Control::SecondaryClick},
    {"b", Control::SecondaryClick},
    {"y/touch", Control::SecondaryTouch},
    {"b/touch", Control::SecondaryTouch},
    {"menu/click", Control::Menu},
    {"menu", Control::Menu},
    {"system/click", Control::System},
    {"system", Control::System},
    {"thumbstick/click", Control::ThumbstickClick},
    {"trackpad/click", Control::ThumbstickClick},
    {"thumbstick/touch", Control::ThumbstickTouch},
    {"trackpad/touch", Control::ThumbstickTouch},
    {"thumbrest/touch", Control::ThumbrestTouch},
    {"trigger/touch", Control::TriggerTouch},
    {"trigger/value", Control::Trigger},
    {"trigger/click", Control::Trigger},
    {"trigger", Control::Trigger},
    {"select/click", Control::Trigger},
    {"select/value", Control::Trigger},
    {"select", Control::Trigger},
    {"squeeze/value", Control::Squeeze},
    {"squeeze/click", Control::Squeeze},
    {"squeeze", Control::Squeeze},
    {"thumbstick", Control::Thumbstick},
    {"trackpad", Control::Thumbstick},
    {"thumbstick/x", Control::ThumbstickX},
    {"trackpad/x", Control::ThumbstickX},
    {"thumbstick/y", Control::ThumbstickY},
    {"trackpad/y", Control::ThumbstickY},
    {"grip/pose", Control::GripPose},
    {"grip", Control::GripPose},
    {"aim/pose", Control::AimPose},
    {"aim", Control::AimPose},
};

struct HandBits {
  uint32_t Primary, Secondary, Thumb;
  uint32_t PrimaryTouch, SecondaryTouch, ThumbTouch, ThumbRest, Trigger;
};

// One hand's button and touch masks: kBits[0] holds the left hand's, kBits[1] the right's.
constexpr HandBits kBits[2] = {
    {ovrButton_X, ovrButton_Y, ovrButton_LThumb, ovrTouch_X, ovrTouch_Y, ovrTouch_LThumb,
     ovrTouch_LThumbRest, ovrTouch_LIndexTrigger},
    {ovrButton_A, ovrButton_B, ovrButton_RThumb, ovrTouch_A, ovrTouch_B, ovrTouch_RThumb,
     ovrTouch_RThumbRest, ovrTouch_RIndexTrigger},
};

// The button or touch bit of a control that is one; {0, false} otherwise.
std::pair<uint32_t, bool> BitOf(int hand, Control control) {
  const HandBits& b = kBits[hand];
  switch (control) {
    case Control::PrimaryClick:
      return {b.Primary, true};
    case Control::SecondaryClick:
      return {b.Secondary, true};
    case Control::ThumbstickClick:
      return {b.Thumb, true};
    // Menu and system map to the same bit for either hand.
    case Control::Menu:
      return {ovrButton_Enter, true};
    case Control::System:
      return {ovrButton_Home, true};
    case Control::PrimaryTouch:
      return {b.PrimaryTouch, false};
    case Control::SecondaryTouch:
      return {b.SecondaryTouch, false};
    case Control::ThumbstickTouch:
      return {b.ThumbTouch, false};
    case Control::ThumbrestTouch:
      return {b.ThumbRest, false};
    case Control::TriggerTouch:
      return {b.Trigger, false};
    default:
      return {0, false};
  }
}

}  // namespace

ParsedBinding ParseBinding(std::string_view path) {
  constexpr std::string_view kLeft = "/user/hand/left/input/";
  constexpr std::string_view kRight = "/user/hand/right/input/";
  // The gaze path is matched whole, with or without its last part, and needs no hand prefix.
  if (path == "/user/eyes_ext/input/gaze_ext/pose" || path == "/user/eyes_ext/input/gaze_ext")
    return {UserPath::Eyes, Control::GazePose};
  ParsedBinding parsed;
  std::string_view component;
  if (path.starts_with(kLeft)) {
    parsed.User = UserPath::LeftHand;
    component = path.substr(kLeft.size());
  } else if (path.starts_with(kRight)) {
    parsed.User = UserPath::RightHand;
    component = path.substr(kRight.size());
  } else {
    return parsed;
  }
  // The whole component is compared exactly: "trigger/value" matches, "trigger/valu" does not. The
  // components are distinct, so at most one entry matches.
  for (const Named& named : kHandControls)
    if (named.Component == component) parsed.What = named.What;
  return parsed;
}

float ControlValue(const ReplayInputs& inputs, int hand, Control control) {
  // The hand range check comes before BitOf, which indexes kBits by hand.
  if (hand < 0 || hand > 1) return 0.0f;
  const auto [bit, button] = BitOf(hand, control);
  // Bit controls read as exactly 1 or 0 from Buttons or Touches, as BitOf's second value picks.
  if (bit != 0) return ((button ? inputs.Buttons : inputs.Touches) & bit) != 0 ? 1.0f : 0.0f;
  switch (control) {
    case Control::Trigger:
      return inputs.IndexTrigger[hand];
    case Control::Squeeze:
      return inputs.HandTrigger[hand];
    case Control::Thumbstick:
    case Control::ThumbstickX:
      return inputs.Thumbstick[hand].x;
    case Control::ThumbstickY:
      return inputs.Thumbstick[hand].y;
    default:
      return 0.0f;
  }
}

XrVector2f ControlVector(const ReplayInputs& inputs, int hand, Control control) {
  // Only the thumbstick as a whole gives both axes; any other control gives its scalar in x and 0
  // in y.
  if (control == Control::Thumbstick && (hand == 0 || hand == 1)) return inputs.Thumbstick[hand];
  return {ControlValue(inputs, hand, control), 0.0f};
}

void StoreControl(ReplayInputs& inputs, int hand, Control control, float value) {
  // Non-finite values and hands other than 0 or 1 are dropped and leave inputs unchanged.
  if (hand < 0 || hand > 1 || !std::isfinite(value)) return;
  const auto [bit, button] = BitOf(hand, control);
  if (bit != 0) {
    // Bits are only ever set, never cleared: 0.6 sets the bit, 0.4 leaves it as it was.
    if (value > 0.5f) (button ? inputs.Buttons : inputs.Touches) |= bit;
    return;
  }
  switch (control) {
    case Control::Trigger:
      inputs.IndexTrigger[hand] = value;
      break;
    case Control::Squeeze:
      inputs.HandTrigger[hand] = value;
      break;
    case Control::Thumbstick:
    case Control::ThumbstickX:
      inputs.Thumbstick[hand].x = value;
      break;
    case Control::ThumbstickY:
      inputs.Thumbstick[hand].y = value;
      break;
    default:
      break;
  }
}

void StoreControlVector(ReplayInputs& inputs, int hand, Control control, XrVector2f value) {
  if (control == Control::Thumbstick && (hand == 0 || hand == 1) && std::isfinite(value.x) &&
      std::isfinite(value.y)) {
    inputs.Thumbstick[hand] = value;
    return;
  }
  // Otherwise x alone goes through StoreControl, so a thumbstick with a non-finite y still stores
  // a finite x in its x axis.
  StoreControl(inputs, hand, control, value.x);
}

}  // namespace telvane
