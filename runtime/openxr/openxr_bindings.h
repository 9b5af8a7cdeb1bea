// The one action set through which the OpenXR link reads the controllers:
// its actions and their suggested bindings for each interaction profile.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "runtime/openxr/openxr_functions.h"

namespace telvane {

enum class HandAction : int {
  PrimaryClick,  // A on the right hand, X on the left
  PrimaryTouch,
  SecondaryClick,  // B on the right hand, Y on the left
  SecondaryTouch,
  ThumbstickClick,
  ThumbstickTouch,
  ThumbrestTouch,
  TriggerTouch,
  Menu,
  System,
  IndexTrigger,  // float
  HandTrigger,   // float: squeeze
  Thumbstick,    // two axes
  GripPose,
  Count,
};

inline constexpr int kHandActionCount = static_cast<int>(HandAction::Count);

struct HandActionInfo {
  const char* Name;  // the action's name, also its localised name
  XrActionType Type;
};

struct SuggestedBinding {
  const char* Profile;  // e.g. "/interaction_profiles/oculus/touch_controller"
  HandAction Action;
  const char* Path;  // e.g. "/user/hand/left/input/x/click"
};

const HandActionInfo& ActionInfo(HandAction action);

// Every suggested binding, grouped by profile in the order of Profiles().
std::span<const SuggestedBinding> SuggestedBindings();

// The interaction profiles the action set is bound for.
std::span<const char* const> Profiles();

// What the windows call the controllers of an interaction profile ("Index",
// "Vive", "Touch", "Mixed Reality", "Simple"); the path itself for a profile
// not bound here, and empty for none.
std::string ProfileTitle(std::string_view profile);

}  // namespace telvane
