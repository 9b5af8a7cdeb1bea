// The OpenXR link's controllers: one action set, bound for every supported
// interaction profile, read for both hands.
#include <cstdio>
#include <vector>

#include "runtime/openxr/openxr_link_state.h"
#include "text/report.h"

namespace telvane {

namespace {

// Returns XR_NULL_PATH when the runtime refuses the string; the refusal is still passed to
// CheckOpenXrResult, which may put the link into its lost state.
XrPath Path(OpenXrLinkState& state, const char* text) {
  XrPath path = XR_NULL_PATH;
  CheckOpenXrResult(state, state.Xr.StringToPath(state.Instance, text, &path));
  return path;
}

// A failed call or an inactive action both read as released, so a control with no binding looks
// the same as one that is not pressed.
bool Boolean(OpenXrLinkState& state, HandAction action, XrPath hand) {
  XrActionStateGetInfo info{XR_TYPE_ACTION_STATE_GET_INFO};
  info.action = state.Actions[static_cast<int>(action)];
  info.subactionPath = hand;
  XrActionStateBoolean value{XR_TYPE_ACTION_STATE_BOOLEAN};
  if (!CheckOpenXrResult(state, state.Xr.GetActionStateBoolean(state.Session, &info, &value)))
    return false;
  // currentState means something only while isActive is set, hence both are required.
  return value.isActive && value.currentState;
}

// Gives 0 for a failed call or an inactive action, matching the zeroed HandControls defaults.
float Float(OpenXrLinkState& state, HandAction action, XrPath hand) {
  XrActionStateGetInfo info{XR_TYPE_ACTION_STATE_GET_INFO};
  info.action = state.Actions[static_cast<int>(action)];
  info.subactionPath = hand;
  XrActionStateFloat value{XR_TYPE_ACTION_STATE_FLOAT};
  if (!CheckOpenXrResult(state, state.Xr.GetActionStateFloat(state.Session, &info, &value)))
    return 0.0f;
  return value.isActive ? value.currentState : 0.0f;
}

// The failure and inactive cases share one early return of (0, 0).
ovrVector2f Vector2(OpenXrLinkState& state, HandAction action, XrPath hand) {
  XrActionStateGetInfo info{XR_TYPE_ACTION_STATE_GET_INFO};
  info.action = state.Actions[static_cast<int>(action)];
  info.subactionPath = hand;
  XrActionStateVector2f value{XR_TYPE_ACTION_STATE_VECTOR2F};
  if (!CheckOpenXrResult(state, state.Xr.GetActionStateVector2f(state.Session, &info, &value)) ||
      !value.isActive)
    return ovrVector2f{0.0f, 0.0f};
  return ovrVector2f{value.currentState.x, value.currentState.y};
}

// The grip pose action being active for a hand is what ReadHands takes as that controller being
// present.
bool PoseActive(OpenXrLinkState& state, XrPath hand) {
  XrActionStateGetInfo info{XR_TYPE_ACTION_STATE_GET_INFO};
  info.action = state.Actions[static_cast<int>(HandAction::GripPose)];
  info.subactionPath = hand;
  XrActionStatePose value{XR_TYPE_ACTION_STATE_POSE};
  return CheckOpenXrResult(state, state.Xr.GetActionStatePose(state.Session, &info, &value)) &&
         value.isActive;
}

}  // namespace

// The order matters: the action set, then the actions, then the suggested bindings per profile,
// then the attach, and only after that the grip spaces. OpenXR refuses binding suggestions and new
// actions once a set is attached, and action spaces need an attached action.
bool CreateHandActions(OpenXrLinkState& state) {
  XrActionSetCreateInfo setInfo{XR_TYPE_ACTION_SET_CREATE_INFO};
  std::snprintf(setInfo.actionSetName, sizeof(setInfo.actionSetName), "telvane");
  std::snprintf(setInfo.localizedActionSetName, sizeof(setInfo.localizedActionSetName), "Telvane");
  if (!CheckOpenXrResult(state,
                         state.Xr.CreateActionSet(state.Instance, &setInfo, &state.ActionSet)))
    return false;

  // The hand paths must exist before the actions, since every action lists both of them as
  // subaction paths. Index 0 is left and 1 is right, the same order that HandControls arrays use.
  state.HandPaths = {Path(state, "/user/hand/left"), Path(state, "/user/hand/right")};
  for (int i = 0; i < kHandActionCount; ++i) {
    const HandActionInfo& action = ActionInfo(static_cast<HandAction>(i));
    XrActionCreateInfo info{XR_TYPE_ACTION_CREATE_INFO};
    // snprintf with "%s" copies the name and cuts it to the fixed buffer, always ending it with a
    // terminator.
    std::snprintf(info.actionName, sizeof(info.actionName), "%s", action.Name);
    std::snprintf(info.localizedActionName, sizeof(info.localizedActionName), "%s", action.Name);
    info.actionType = action.Type;
    // Two subaction paths let each action be read separately per hand through subactionPath.
    info.countSubactionPaths = 2;
    info.subactionPaths = state.HandPaths.data();
    if (!CheckOpenXrResult(state, state.Xr.CreateAction(state.ActionSet, &info, &state.Actions[i])))
      return false;
  }

  // A runtime may not know every profile; the others still count.
  for (const char* profile : Profiles()) {
    // Builds this profile's list by filtering the full binding table. A profile with no entries is
    // still suggested, with a count of 0.
    std::vector<XrActionSuggestedBinding> bindings;
    for (const SuggestedBinding& b : SuggestedBindings()) {
      if (b.Profile != profile) continue;
      bindings.push_back({state.Actions[static_cast<int>(b.Action)], Path(state, b.Path)});
    }
    XrInteractionProfileSuggestedBinding suggested{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
    suggested.interactionProfile = Path(state, profile);
    suggested.countSuggestedBindings = static_cast<uint32_t>(bindings.size());
    suggested.suggestedBindings = bindings.data();
    // A refusal is reported and the loop goes on to the next profile. CheckOpenXrResult may still
    // have marked the link lost.
    if (!CheckOpenXrResult(state,
                           state.Xr.SuggestInteractionProfileBindings(state.Instance, &suggested)))
      Report(std::string("the OpenXR runtime refused the bindings for ") + profile);
  }

  // Its result is not checked here, and it runs before the attach below.
  CreateDeviceActions(state);

  XrSessionActionSetsAttachInfo attach{XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO};
  attach.countActionSets = 1;
  attach.actionSets = &state.ActionSet;
  // Without an attached set no action state can be read, so this failure ends the setup.
  if (!CheckOpenXrResult(state, state.Xr.AttachSessionActionSets(state.Session, &attach)))
    return false;

  for (int hand = 0; hand < 2; ++hand) {
    XrActionSpaceCreateInfo info{XR_TYPE_ACTION_SPACE_CREATE_INFO};
    info.action = state.Actions[static_cast<int>(HandAction::GripPose)];
    info.subactionPath = state.HandPaths[hand];
    // Setting w to 1, with the other fields left at zero, gives the identity orientation, so each
    // grip space is exactly the grip pose.
    info.poseInActionSpace.orientation.w = 1.0f;
    if (!CheckOpenXrResult(
            state, state.Xr.CreateActionSpace(state.Session, &info, &state.GripSpaces[hand])))
      return false;
  }
  // Device spaces are created after the attach, as the grip spaces are.
  CreateDeviceSpaces(state);
  return true;
}

const std::string& ReadHandProfile(OpenXrLinkState& state, int hand) {
  // The title lives in state, so the returned reference stays valid until the next read for the
  // same hand.
  std::string& title = state.HandProfiles[static_cast<std::size_t>(hand)];
  // Cleared first so that every early return below yields an empty title.
  title.clear();
  if (!state.Running || state.Lost) return title;
  XrInteractionProfileState profile{XR_TYPE_INTERACTION_PROFILE_STATE};
  if (!CheckOpenXrResult(
          state, state.Xr.GetCurrentInteractionProfile(
                     state.Session, state.HandPaths[static_cast<std::size_t>(hand)], &profile)) ||
      profile.interactionProfile == XR_NULL_PATH) {
    return title;
  }
  // Sized to OpenXR's maximum path length, and sizeof passes that capacity, so the runtime cannot
  // write past it.
  char path[XR_MAX_PATH_LENGTH] = "";
  uint32_t length = 0;
  if (!CheckOpenXrResult(state, state.Xr.PathToString(state.Instance, profile.interactionProfile,
                                                      sizeof path, &length, path))) {
    return title;
  }
  title = ProfileTitle(path);
  return title;
}

// Every path out of this function gives all-zero hands unless the session is running, the sync
// succeeds and the link stays live to the end.
std::array<HandControls, 2> ReadHands(OpenXrLinkState& state) {
  std::array<HandControls, 2> hands{};
  if (!state.Running || state.Lost) return hands;
  // XR_NULL_PATH as the subaction path syncs the set for every subaction path, so both hands are
  // synced at once.
  XrActiveActionSet active{state.ActionSet, XR_NULL_PATH};
  XrActionsSyncInfo sync{XR_TYPE_ACTIONS_SYNC_INFO};
  sync.countActiveActionSets = 1;
  sync.activeActionSets = &active;
  // Unfocused, the runtime reports every action inactive: all stays zero.
  if (!CheckOpenXrResult(state, state.Xr.SyncActions(state.Session, &sync))) return hands;
  // The loop stops as soon as any call marks the link lost.
  for (int h = 0; h < 2 && !state.Lost; ++h) {
    const XrPath path = state.HandPaths[h];
    HandControls& hand = hands[h];
    hand.Active = PoseActive(state, path);
    // An inactive hand keeps its zero defaults, and none of its other controls are queried.
    if (!hand.Active) continue;
    hand.PrimaryClick = Boolean(state, HandAction::PrimaryClick, path);
    hand.PrimaryTouch = Boolean(state, HandAction::PrimaryTouch, path);
    hand.SecondaryClick = Boolean(state, HandAction::SecondaryClick, path);
    hand.SecondaryTouch = Boolean(state, HandAction::SecondaryTouch, path);
    hand.ThumbstickClick = Boolean(state, HandAction::ThumbstickClick, path);
    hand.ThumbstickTouch = Boolean(state, HandAction::ThumbstickTouch, path);
    hand.ThumbrestTouch = Boolean(state, HandAction::ThumbrestTouch, path);
    hand.TriggerTouch = Boolean(state, HandAction::TriggerTouch, path);
    hand.Menu = Boolean(state, HandAction::Menu, path);
    hand.System = Boolean(state, HandAction::System, path);
    hand.IndexTrigger = Float(state, HandAction::IndexTrigger, path);
    hand.HandTrigger = Float(state, HandAction::HandTrigger, path);
    hand.Thumbstick = Vector2(state, HandAction::Thumbstick, path);
  }
  // If the link was lost partway through, the values already read are thrown away and all-zero
  // hands are returned.
  if (state.Lost) return {};
  return hands;
}

}  // namespace telvane
