/*
 * Holds the fixed tables of the controller action set: one name and OpenXR type per HandAction,
 * five interaction profiles, and the suggested bindings for each profile. ActionInfo,
 * SuggestedBindings and Profiles hand out references and spans into these constexpr tables without
 * copying them. ProfileTitle maps a profile path back to a short name.
 */
#include "runtime/openxr/openxr_bindings.h"

#include <array>

namespace telvane {

namespace {

using A = HandAction;

// ActionInfo indexes this by HandAction's value, so entries must keep the enum's order. The size
// is kHandActionCount: an extra entry fails to compile, and a missing one is left
// value-initialised with a null name.
constexpr std::array<HandActionInfo, kHandActionCount> kActions = {{
    {"primary_click", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"primary_touch", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"secondary_click", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"secondary_touch", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"thumbstick_click", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"thumbstick_touch", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"thumbrest_touch", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"trigger_touch", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"menu", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"system", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"index_trigger", XR_ACTION_TYPE_FLOAT_INPUT},
    {"hand_trigger", XR_ACTION_TYPE_FLOAT_INPUT},
    {"thumbstick", XR_ACTION_TYPE_VECTOR2F_INPUT},
    {"grip_pose", XR_ACTION_TYPE_POSE_INPUT},
}};

// Each path is named once and shared by kProfiles, kBindings and ProfileTitle.
constexpr const char* kSimple = "/interaction_profiles/khr/simple_controller";
constexpr const char* kTouch = "/interaction_profiles/oculus/touch_controller";
constexpr const char* kIndex = "/interaction_profiles/valve/index_controller";
constexpr const char* kVive = "/interaction_profiles/htc/vive_controller";
constexpr const char* kMicrosoft = "/interaction_profiles/microsoft/motion_controller";

constexpr std::array<const char*, 5> kProfiles = {kSimple, kTouch, kIndex, kVive, kMicrosoft};

// Expands to two initializers, left then right. input must be a string literal, since it is joined
// to the hand prefix by literal concatenation; e.g. "menu/click" gives
// /user/hand/left/input/menu/click and /user/hand/right/input/menu/click.
#define BOTH(profile, action, input)                                                    \
  SuggestedBinding{profile, action, "/user/hand/left/input/" input}, SuggestedBinding { \
    profile, action, "/user/hand/right/input/" input                                    \
  }

// Clicks such as select/click and squeeze/click are bound to the float actions, which OpenXR reads
// as 0 or 1. Vive's trackpad stands in for the thumbstick. Actions a profile has no input for,
// such as ThumbrestTouch on Index, have no entry and stay unbound there.
constexpr SuggestedBinding kBindings[] = {
    BOTH(kSimple, A::IndexTrigger, "select/click"),
    BOTH(kSimple, A::Menu, "menu/click"),
    BOTH(kSimple, A::GripPose, "grip/pose"),

    {kTouch, A::PrimaryClick, "/user/hand/left/input/x/click"},
    {kTouch, A::PrimaryClick, "/user/hand/right/input/a/click"},
    {kTouch, A::PrimaryTouch, "/user/hand/left/input/x/touch"},
    {kTouch, A::PrimaryTouch, "/user/hand/right/input/a/touch"},
    {kTouch, A::SecondaryClick, "/user/hand/left/input/y/click"},
    {kTouch, A::SecondaryClick, "/user/hand/right/input/b/click"},
    {kTouch, A::SecondaryTouch, "/user/hand/left/input/y/touch"},
    {kTouch, A::SecondaryTouch, "/user/hand/right/input/b/touch"},
    {kTouch, A::Menu, "/user/hand/left/input/menu/click"},
    {kTouch, A::System, "/user/hand/right/input/system/click"},
    BOTH(kTouch, A::ThumbstickClick, "thumbstick/click"),
    BOTH(kTouch, A::ThumbstickTouch, "thumbstick/touch"),
    BOTH(kTouch, A::ThumbrestTouch, "thumbrest/touch"),
    BOTH(kTouch, A::TriggerTouch, "trigger/touch"),
    BOTH(kTouch, A::IndexTrigger, "trigger/value"),
    BOTH(kTouch, A::HandTrigger, "squeeze/value"),
    BOTH(kTouch, A::Thumbstick, "thumbstick"),
    BOTH(kTouch, A::GripPose, "grip/pose"),

    BOTH(kIndex, A::PrimaryClick, "a/click"),
    BOTH(kIndex, A::PrimaryTouch, "a/touch"),
    BOTH(kIndex, A::SecondaryClick, "b/click"),
    BOTH(kIndex, A::SecondaryTouch, "b/touch"),
    // As on Touch, the left hand's button is the menu (Enter) and the
    // right hand's the system button (Home).
    {kIndex, A::Menu, "/user/hand/left/input/system/click"},
    {kIndex, A::System, "/user/hand/right/input/system/click"},
    BOTH(kIndex, A::ThumbstickClick, "thumbstick/click"),
    BOTH(kIndex, A::ThumbstickTouch, "thumbstick/touch"),
    BOTH(kIndex, A::TriggerTouch, "trigger/touch"),
    BOTH(kIndex, A::IndexTrigger, "trigger/value"),
    BOTH(kIndex, A::HandTrigger, "squeeze/value"),
    BOTH(kIndex, A::Thumbstick, "thumbstick"),
    BOTH(kIndex, A::GripPose, "grip/pose"),

    BOTH(kVive, A::Menu, "menu/click"),
    BOTH(kVive, A::System, "system/click"),
    BOTH(kVive, A::ThumbstickClick, "trackpad/click"),
    BOTH(kVive, A::ThumbstickTouch, "trackpad/touch"),
    BOTH(kVive, A::IndexTrigger, "trigger/value"),
    BOTH(kVive, A::HandTrigger, "squeeze/click"),
    BOTH(kVive, A::Thumbstick, "trackpad"),
    BOTH(kVive, A::GripPose, "grip/pose"),

    BOTH(kMicrosoft, A::Menu, "menu/click"),
    BOTH(kMicrosoft, A::ThumbstickClick, "thumbstick/click"),
    BOTH(kMicrosoft, A::IndexTrigger, "trigger/value"),
    BOTH(kMicrosoft, A::HandTrigger, "squeeze/click"),
    BOTH(kMicrosoft, A::Thumbstick, "thumbstick"),
    BOTH(kMicrosoft, A::GripPose, "grip/pose"),
};

#undef BOTH

}  // namespace

// action must be below HandAction::Count, since its value indexes kActions directly.
const HandActionInfo& ActionInfo(HandAction action) {
  return kActions[static_cast<std::size_t>(action)];
}

// The span views a static array, so it stays valid for the program's life.
std::span<const SuggestedBinding> SuggestedBindings() { return kBindings; }

std::span<const char* const> Profiles() { return kProfiles; }

// Compares by content, so a path string from the runtime matches; e.g. the Vive profile path gives
// "Vive".
std::string ProfileTitle(std::string_view profile) {
  const std::pair<const char*, const char*> titles[] = {
      {kSimple, "Simple"}, {kTouch, "Touch"}, {kIndex, "Index"}, {kVive, "Vive"},
      {kMicrosoft, "Mixed Reality"}};
  for (const auto& [path, title] : titles) {
    if (profile == path) return title;
  }
  return std::string(profile);
}

}  // namespace telvane
