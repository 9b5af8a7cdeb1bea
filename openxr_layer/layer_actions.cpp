// The controllers' action states as the take gives them, through the
// application's own suggested bindings; and the calls that tell the layer
// which actions and bindings the application made.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "openxr_layer/layer_record.h"
#include "openxr_layer/layer_world.h"

namespace telvane {

namespace {

// One bound control of an action.
struct Bound {
  // Index into UserPath: 0 left hand, 1 right hand, 2 eyes.
  int User;
  Control What;
};

// The controls an action is bound to for the asked user paths, in the
// chosen profiles (at most a handful).
int BoundControls(Layer& layer, XrAction action, XrPath subaction, Bound (&out)[16]) {
  // ChooseProfiles runs first so layer.Chosen is current; a user the subaction path does not ask
  // for, or one with a negative (no) chosen profile, adds nothing.
  ChooseProfiles(layer);
  int count = 0;
  for (int user = 0; user < int(UserPath::Count); ++user) {
    if (!UserAsked(layer, user, subaction) || layer.Chosen[user] < 0) continue;
    for (const auto& [bound, binding] : layer.Profiles[std::size_t(layer.Chosen[user])].Bindings) {
      if (bound != action || int(binding.User) != user || binding.What == Control::None) continue;
      // Matches past 16 are dropped, so count never exceeds the array size.
      if (count < 16) out[count++] = Bound{user, binding.What};
    }
  }
  return count;
}

bool HandPresent(const ReplayFrame& frame, int user) {
  // The eyes read the gaze device, the hands their controller; present means the orientation-valid
  // bit is set in this frame.
  const ReplayDevice device = user == int(UserPath::Eyes) ? ReplayDevice::Gaze : HandDevice(user);
  return (frame.Devices[int(device)].Flags & XR_SPACE_LOCATION_ORIENTATION_VALID_BIT) != 0;
}

// An action's value from the take at a synced time: buttons and triggers
// as the largest of their controls, sticks as the longest.
struct ActionValue {
  bool Active = false;
  float Value = 0.0f;
  XrVector2f Vector{0.0f, 0.0f};
};

ActionValue ValueAt(Layer& layer, const Bound* bound, int count, XrTime time) {
  ActionValue value;
  // Unfocused, the result stays inactive with zero value and vector.
  if (!layer.Focused) return value;
  const ReplayFrame& frame = layer.Take->Frames[PointAt(layer, time).Index];
  float longest = -1.0f;
  for (int i = 0; i < count; ++i) {
    // Absent controllers and pose controls are skipped; one present non-pose control is enough to
    // make the action active.
    if (!HandPresent(frame, bound[i].User) || IsPose(bound[i].What)) continue;
    value.Active = true;
    const float v = ControlValue(frame.Inputs, bound[i].User, bound[i].What);
    // Compared by magnitude, so the sign is kept: -0.8 wins over 0.5. Ties keep the earlier
    // control.
    if (std::fabs(v) > std::fabs(value.Value)) value.Value = v;
    const XrVector2f stick = ControlVector(frame.Inputs, bound[i].User, bound[i].What);
    const float length = stick.x * stick.x + stick.y * stick.y;
    // Squared length. Because longest starts below zero, the first present control's stick is
    // taken even at (0, 0), and a later one replaces it only when strictly longer.
    if (length > longest) longest = length, value.Vector = stick;
  }
  return value;
}

// Whether the take answers this action: replaying, and bound to controls
// it holds. Fills now and before (the values at this sync and the last).
bool TakeAnswers(Layer& layer, XrSession session, const XrActionStateGetInfo* info,
                 ActionValue& now, ActionValue& before) {
  // Any of these failing leaves the call to the runtime.
  if (!Replaying(layer) || session != layer.Session || info == nullptr) return false;
  Bound all[16], bound[16];
  const int found = BoundControls(layer, info->action, info->subactionPath, all);
  // Only the controls of controllers the take holds; the others are the
  // runtime's.
  int count = 0;
  // Gaze and pose bindings are dropped here. A hand binding is kept only when the take holds that
  // controller; otherwise a note is given once per controller and that control is left to the
  // runtime.
  for (int i = 0; i < found; ++i) {
    if (IsPose(all[i].What) || all[i].User == int(UserPath::Eyes)) continue;
    if (layer.Take->HasDevice[int(HandDevice(all[i].User))]) {
      bound[count++] = all[i];
    } else {
      const std::string name = all[i].User == 0 ? "left controller" : "right controller";
      SayOnce(
          layer, "device " + name,
          std::string(kLayerName) + ": the take has no " + name + "; the runtime's is passed on");
    }
  }
  // With nothing left the caller forwards the call to the runtime, even while replaying.
  if (count == 0) return false;
  now = ValueAt(layer, bound, count, layer.SyncTime);
  // The previous sync's values let callers report changedSinceLastSync.
  before = ValueAt(layer, bound, count, layer.PreviousSyncTime);
  return true;
}

// Record mode without a take: what the runtime gave the application is
// kept, through the same bindings.
void KeepGiven(Layer& layer, const XrActionStateGetInfo* info, float value, XrVector2f vector) {
  // Only while recording without a take; values are stored into Recording->Given for every bound
  // hand control.
  if (layer.Recording == nullptr || layer.Take != nullptr || info == nullptr) return;
  Bound bound[16];
  const int count = BoundControls(layer, info->action, info->subactionPath, bound);
  for (int i = 0; i < count; ++i) {
    if (bound[i].User == int(UserPath::Eyes)) continue;
    // A thumbstick as a whole keeps both axes; every other control gets the scalar, which for a
    // vector action is its x.
    if (bound[i].What == Control::Thumbstick)
      StoreControlVector(layer.Recording->Given, bound[i].User, bound[i].What, vector);
    else
      StoreControl(layer.Recording->Given, bound[i].User, bound[i].What, value);
  }
}

// The last time each action (for each subaction path) changed.
std::map<std::pair<XrAction, XrPath>, XrTime>& ChangeTimes() {
  // One map for the whole process, keyed by action and subaction path; entries stay until
  // ForgetActionChanges.
  static std::map<std::pair<XrAction, XrPath>, XrTime> times;
  return times;
}

XrTime LastChange(Layer& layer, const XrActionStateGetInfo* info, bool changed) {
  // operator[] creates a zero entry, so an action reports lastChangeTime 0 until its first change;
  // a change stamps the current sync time.
  XrTime& last = ChangeTimes()[{info->action, info->subactionPath}];
  if (changed) last = layer.SyncTime;
  return last;
}

XRAPI_ATTR XrResult XRAPI_CALL CreateAction(XrActionSet set, const XrActionCreateInfo* info,
                                            XrAction* action) {
  Layer& layer = *TheLayer();
  // The runtime creates the action first; only a successful one is recorded, under the mutex, with
  // its type.
  const XrResult result = layer.Next.CreateAction(set, info, action);
  if (XR_FAILED(result)) return result;
  std::lock_guard lock(layer.Mutex);
  layer.Actions[*action] = ActionInfo{info->actionType};
  return result;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroyAction(XrAction action) {
  Layer& layer = *TheLayer();
  {
    std::lock_guard lock(layer.Mutex);
    // The layer's entry goes before the runtime destroys the handle, and the lock is released
    // before forwarding.
    layer.Actions.erase(action);
  }
  return layer.Next.DestroyAction(action);
}

std::string PathText(Layer& layer, XrPath path) {
  char text[XR_MAX_PATH_LENGTH] = "";
  uint32_t length = 0;
  // A failing lookup gives an empty string, which ParseBinding turns into a binding with no user
  // and no control.
  if (XR_FAILED(layer.Next.PathToString(layer.Instance, path, sizeof text, &length, text)))
    return {};
  // Forces termination at the buffer's end.
  text[sizeof text - 1] = '\0';
  return text;
}

XRAPI_ATTR XrResult XRAPI_CALL SuggestInteractionProfileBindings(
    XrInstance instance, const XrInteractionProfileSuggestedBinding* suggested) {
  Layer& layer = *TheLayer();
  const XrResult result = layer.Next.SuggestInteractionProfileBindings(instance, suggested);
  // Bindings are recorded only after the runtime accepts them.
  if (XR_FAILED(result) || suggested == nullptr) return result;
  std::lock_guard lock(layer.Mutex);
  SuggestedProfile profile;
  profile.Profile = suggested->interactionProfile;
  profile.Name = PathText(layer, suggested->interactionProfile);
  for (uint32_t i = 0; i < suggested->countSuggestedBindings; ++i) {
    const XrActionSuggestedBinding& b = suggested->suggestedBindings[i];
    // Each binding path is resolved to text and parsed once, here, so later action queries work on
    // ParsedBinding values.
    profile.Bindings.emplace_back(b.action, ParseBinding(PathText(layer, b.binding)));
  }
  // A later suggestion for a profile replaces the earlier one.
  std::erase_if(layer.Profiles,
                [&](const SuggestedProfile& p) { return p.Profile == profile.Profile; });
  layer.Profiles.push_back(std::move(profile));
  // The profile choice is marked unknown because the bindings it came from have changed.
  layer.ChosenKnown = false;
  return result;
}

XRAPI_ATTR XrResult XRAPI_CALL GetCurrentInteractionProfile(XrSession session,
                                                            XrPath topLevelUserPath,
                                                            XrInteractionProfileState* state) {
  Layer& layer = *TheLayer();
  {
    std::lock_guard lock(layer.Mutex);
    if (Replaying(layer) && session == layer.Session && state != nullptr) {
      ChooseProfiles(layer);
      for (int hand = 0; hand < 2; ++hand) {
        // Only hands whose controller is in the take get the chosen profile from the layer; the
        // eyes, other paths, or a hand with no chosen profile go to the runtime, outside the lock.
        if (layer.UserPaths[hand] != topLevelUserPath || layer.Chosen[hand] < 0 ||
            !layer.Take->HasDevice[int(HandDevice(hand))])
          continue;
        state->interactionProfile = layer.Profiles[std::size_t(layer.Chosen[hand])].Profile;
        return XR_SUCCESS;
      }
    }
  }
  return layer.Next.GetCurrentInteractionProfile(session, topLevelUserPath, state);
}

XRAPI_ATTR XrResult XRAPI_CALL SyncActions(XrSession session, const XrActionsSyncInfo* info) {
  Layer& layer = *TheLayer();
  // Forwarded first; the layer's times are updated for its session whatever the result.
  const XrResult result = layer.Next.SyncActions(session, info);
  std::lock_guard lock(layer.Mutex);
  if (session != layer.Session) return result;
  // Inputs are read at the frame's predicted time, or, for an application
  // that waits for no frames, at the runtime's now.
  XrTime time = layer.LastNamed;
  if (!layer.WaitsFrames) RuntimeNow(layer, time);
  // Zero is the first positive sync time and is set only once.
  if (!layer.HasZero && time > 0) {
    layer.HasZero = true;
    layer.Zero = time;
  }
  // On the first sync the previous time equals the current one, so nothing reads as changed;
  // afterwards it is the prior sync's time.
  layer.PreviousSyncTime = layer.SyncTime != 0 ? layer.SyncTime : time;
  layer.SyncTime = time;
  // Only XR_SUCCESS counts as focused; XR_SESSION_NOT_FOCUSED and failures leave the take's
  // actions inactive.
  layer.Focused = result == XR_SUCCESS;
  return result;
}

XRAPI_ATTR XrResult XRAPI_CALL GetActionStateBoolean(XrSession session,
                                                     const XrActionStateGetInfo* info,
                                                     XrActionStateBoolean* state) {
  Layer& layer = *TheLayer();
  std::unique_lock lock(layer.Mutex);
  ActionValue now, before;
  if (state == nullptr || !TakeAnswers(layer, session, info, now, before)) {
    // The mutex is released for the runtime call and taken again only to keep a value the runtime
    // reported as active.
    lock.unlock();
    const XrResult result = layer.Next.GetActionStateBoolean(session, info, state);
    if (XR_SUCCEEDED(result) && state != nullptr && state->isActive) {
      lock.lock();
      KeepGiven(layer, info, state->currentState ? 1.0f : 0.0f, {});
    }
    return result;
  }
  // A value above 0.5 is pressed: a trigger at 0.6 reads true, at 0.5 false.
  const bool current = now.Value > 0.5f, previous = before.Value > 0.5f;
  state->isActive = now.Active;
  state->currentState = now.Active && current;
  // A change needs the action active at both syncs, so an action that has just become active
  // reports no change.
  state->changedSinceLastSync = now.Active && before.Active && current != previous;
  state->lastChangeTime = LastChange(layer, info, state->changedSinceLastSync);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetActionStateFloat(XrSession session,
                                                   const XrActionStateGetInfo* info,
                                                   XrActionStateFloat* state) {
  Layer& layer = *TheLayer();
  std::unique_lock lock(layer.Mutex);
  ActionValue now, before;
  if (state == nullptr || !TakeAnswers(layer, session, info, now, before)) {
    lock.unlock();
    const XrResult result = layer.Next.GetActionStateFloat(session, info, state);
    if (XR_SUCCEEDED(result) && state != nullptr && state->isActive) {
      lock.lock();
      KeepGiven(layer, info, state->currentState, {});
    }
    return result;
  }
  state->isActive = now.Active;
  state->currentState = now.Active ? now.Value : 0.0f;
  // Exact float comparison: any difference in the replayed value counts as a change.
  state->changedSinceLastSync = now.Active && before.Active && now.Value != before.Value;
  state->lastChangeTime = LastChange(layer, info, state->changedSinceLastSync);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetActionStateVector2f(XrSession session,
                                                      const XrActionStateGetInfo* info,
                                                      XrActionStateVector2f* state) {
  Layer& layer = *TheLayer();
  std::unique_lock lock(layer.Mutex);
  ActionValue now, before;
  if (state == nullptr || !TakeAnswers(layer, session, info, now, before)) {
    lock.unlock();
    const XrResult result = layer.Next.GetActionStateVector2f(session, info, state);
    if (XR_SUCCEEDED(result) && state != nullptr && state->isActive) {
      lock.lock();
      // KeepGiven gets x as the scalar along with the whole vector, so a thumbstick binding keeps
      // both axes.
      KeepGiven(layer, info, state->currentState.x, state->currentState);
    }
    return result;
  }
  state->isActive = now.Active;
  state->currentState = now.Active ? now.Vector : XrVector2f{0.0f, 0.0f};
  state->changedSinceLastSync =
      now.Active && before.Active &&
      (now.Vector.x != before.Vector.x || now.Vector.y != before.Vector.y);
  state->lastChangeTime = LastChange(layer, info, state->changedSinceLastSync);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetActionStatePose(XrSession session,
                                                  const XrActionStateGetInfo* info,
                                                  XrActionStatePose* state) {
  Layer& layer = *TheLayer();
  {
    std::lock_guard lock(layer.Mutex);
    ReplayDevice device;
    // The take answers only when PoseDeviceOf finds a device for the action and the take holds
    // that device.
    if (Replaying(layer) && session == layer.Session && info != nullptr && state != nullptr &&
        PoseDeviceOf(layer, info->action, info->subactionPath, device) &&
        layer.Take->HasDevice[int(device)]) {
      const ReplayFrame& frame = layer.Take->Frames[PointAt(layer, layer.SyncTime).Index];
      // Active when focused and the device's orientation is valid at the current sync; no other
      // field of state is written here.
      state->isActive = layer.Focused && (frame.Devices[int(device)].Flags &
                                          XR_SPACE_LOCATION_ORIENTATION_VALID_BIT) != 0;
      return XR_SUCCESS;
    }
  }
  return layer.Next.GetActionStatePose(session, info, state);
}

struct ActionCall {
  const char* Name;
  PFN_xrVoidFunction Function;
};

// Pairs the exported name, prefixed with "xr", with this file's function of that name.
#define TELVANE_ACTION_CALL(name) \
  { "xr" #name, reinterpret_cast<PFN_xrVoidFunction>(&name) }
const ActionCall kActionCalls[] = {
    TELVANE_ACTION_CALL(CreateAction),
    TELVANE_ACTION_CALL(DestroyAction),
    TELVANE_ACTION_CALL(SuggestInteractionProfileBindings),
    TELVANE_ACTION_CALL(GetCurrentInteractionProfile),
    TELVANE_ACTION_CALL(SyncActions),
    TELVANE_ACTION_CALL(GetActionStateBoolean),
    TELVANE_ACTION_CALL(GetActionStateFloat),
    TELVANE_ACTION_CALL(GetActionStateVector2f),
    TELVANE_ACTION_CALL(GetActionStatePose),
};
#undef TELVANE_ACTION_CALL

}  // namespace

PFN_xrVoidFunction ActionFunction(const char* name) {
  // Linear search over the nine calls; any other name gives nullptr.
  for (const ActionCall& call : kActionCalls)
    if (std::strcmp(call.Name, name) == 0) return call.Function;
  return nullptr;
}

// Drops every recorded change time, so each action reports lastChangeTime 0 again until it next
// changes.
void ForgetActionChanges() { ChangeTimes().clear(); }

}  // namespace telvane
