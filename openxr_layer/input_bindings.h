// What an application's binding paths name on the controllers a take
// holds: each path is one control of one hand (or the eyes' gaze), read from
// or written to the take's inputs.
#pragma once

#include <openxr/openxr.h>

#include <string_view>

#include "openxr_layer/replay_take.h"

namespace telvane {

enum class Control {
  None,          // not a control a take holds (haptics, trackers, ...)
  PrimaryClick,  // A on the right hand, X on the left
  PrimaryTouch,
  SecondaryClick,  // B on the right hand, Y on the left
  SecondaryTouch,
  Menu,
  System,
  ThumbstickClick,
  ThumbstickTouch,
  ThumbrestTouch,
  TriggerTouch,
  Trigger,  // a value from 0 to 1
  Squeeze,
  Thumbstick,  // two axes
  ThumbstickX,
  ThumbstickY,
  GripPose,
  AimPose,
  GazePose,
};

// The top-level user paths a binding can start with.
enum class UserPath : int { LeftHand = 0, RightHand = 1, Eyes = 2, Count = 3, None = -1 };

struct ParsedBinding {
  UserPath User = UserPath::None;
  Control What = Control::None;
};

// "/user/hand/left/input/trigger/value" gives the left hand's trigger.
ParsedBinding ParseBinding(std::string_view path);

inline bool IsPose(Control c) {
  return c == Control::GripPose || c == Control::AimPose || c == Control::GazePose;
}

// The control's value for one hand: 0 or 1 for a button, the value for a
// trigger, the x axis for a thumbstick as a whole.
float ControlValue(const ReplayInputs& inputs, int hand, Control control);
XrVector2f ControlVector(const ReplayInputs& inputs, int hand, Control control);

// Writes what an application was given back into inputs (buttons are only
// ever set: a sample's inputs start from none).
void StoreControl(ReplayInputs& inputs, int hand, Control control, float value);
void StoreControlVector(ReplayInputs& inputs, int hand, Control control, XrVector2f value);

}  // namespace telvane
