// The calls the layer answers from the take (locating the head, the
// controllers, the hands' joints and the gaze; the controllers' action
// states) and the ones it watches to know what the application made. Every
// other call goes to the runtime untouched, and so does every call while
// nothing is replayed.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "openxr_layer/layer_record.h"
#include "openxr_layer/layer_state.h"
#include "text/report.h"

namespace telvane {

namespace {

constexpr XrSpaceLocationFlags kValid =
    XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT;
constexpr XrSpaceLocationFlags kTracked =
    XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;
constexpr const char* kTouchProfile = "/interaction_profiles/oculus/touch_controller";
constexpr const char* kDeviceNames[] = {"head", "left controller", "right controller", "eye gaze"};

// Where a space is in the take's space (the stage) at one time.
struct World {
  XrPosef Pose = kIdentityPose;
  XrSpaceLocationFlags Flags = 0;
  bool Velocity = false;  // the velocities are known
  XrVector3f Linear{0.0f, 0.0f, 0.0f};
  XrVector3f Angular{0.0f, 0.0f, 0.0f};
};

bool Replaying(const Layer& layer) {
  return layer.Take != nullptr && layer.Session != XR_NULL_HANDLE && layer.Stage != XR_NULL_HANDLE;
}

double SecondsOf(const Layer& layer, XrTime time) {
  return layer.HasZero ? static_cast<double>(time - layer.Zero) * 1e-9 : 0.0;
}

ReplayPoint PointAt(Layer& layer, XrTime time) {
  const double takeTime = TakeTimeFor(*layer.Take, layer.Clock, SecondsOf(layer, time));
  const ReplayPoint point = FindReplayPoint(*layer.Take, takeTime, layer.Hint);
  layer.Hint = point.Index;
  return point;
}

XrVector3f Cross(const XrVector3f& a, const XrVector3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

XrVector3f Unrotate(const XrQuaternionf& q, const XrVector3f& v) {
  return Rotate(XrQuaternionf{-q.x, -q.y, -q.z, q.w}, v);
}

// A take's location offset by a pose given in the device's frame.
World FromTake(const ReplayLocation& location, const XrPosef& offset) {
  World world;
  world.Flags = location.Flags;
  if (location.Flags == 0) return world;
  world.Pose = Compose(location.Pose, offset);
  world.Velocity = true;
  world.Angular = location.AngularVelocity;
  const XrVector3f arm = Rotate(location.Pose.orientation, offset.position);
  const XrVector3f turn = Cross(location.AngularVelocity, arm);
  world.Linear = {location.LinearVelocity.x + turn.x, location.LinearVelocity.y + turn.y,
                  location.LinearVelocity.z + turn.z};
  return world;
}

// The runtime's answer for a space in the layer's stage.
bool FromRuntime(Layer& layer, XrSpace space, XrTime time, World& world) {
  XrSpaceVelocity velocity{XR_TYPE_SPACE_VELOCITY};
  XrSpaceLocation location{XR_TYPE_SPACE_LOCATION, &velocity};
  if (XR_FAILED(layer.Next.LocateSpace(space, layer.Stage, time, &location))) return false;
  world.Pose = location.pose;
  world.Flags = location.locationFlags & (kValid | kTracked);
  const XrSpaceVelocityFlags both =
      XR_SPACE_VELOCITY_LINEAR_VALID_BIT | XR_SPACE_VELOCITY_ANGULAR_VALID_BIT;
  world.Velocity = (velocity.velocityFlags & both) == both;
  world.Linear = velocity.linearVelocity;
  world.Angular = velocity.angularVelocity;
  return true;
}

// The suggested profile the layer reads each user path's bindings from:
// Touch where the application bound it (a take holds Touch controllers),
// else the one the runtime chose, else the first the application suggested.
void ChooseProfiles(Layer& layer) {
  if (layer.ChosenKnown) return;
  for (int user = 0; user < int(UserPath::Count); ++user) {
    int chosen = -1, current = -1, touch = -1;
    XrInteractionProfileState state{XR_TYPE_INTERACTION_PROFILE_STATE};
    if (user != int(UserPath::Eyes) && layer.Session != XR_NULL_HANDLE &&
        XR_SUCCEEDED(layer.Next.GetCurrentInteractionProfile(layer.Session, layer.UserPaths[user],
                                                             &state))) {
    } else {
      state.interactionProfile = XR_NULL_PATH;
    }
    for (int p = 0; p < int(layer.Profiles.size()); ++p) {
      const SuggestedProfile& profile = layer.Profiles[std::size_t(p)];
      const bool binds = std::any_of(profile.Bindings.begin(), profile.Bindings.end(),
                                     [&](const auto& b) { return int(b.second.User) == user; });
      if (!binds) continue;
      if (chosen < 0) chosen = p;
      if (profile.Name == kTouchProfile) touch = p;
      if (profile.Profile == state.interactionProfile) current = p;
    }
    layer.Chosen[user] = touch >= 0 ? touch : current >= 0 ? current : chosen;
  }
  layer.ChosenKnown = true;
}

// The user paths an action is asked for: the one of subaction, or all.
bool UserAsked(const Layer& layer, int user, XrPath subaction) {
  return subaction == XR_NULL_PATH || layer.UserPaths[user] == subaction;
}

// The pose an action stands for, when it is bound to one the take holds.
bool PoseDeviceOf(Layer& layer, XrAction action, XrPath subaction, ReplayDevice& device) {
  ChooseProfiles(layer);
  for (int user = 0; user < int(UserPath::Count); ++user) {
    if (!UserAsked(layer, user, subaction) || layer.Chosen[user] < 0) continue;
    for (const auto& [bound, binding] : layer.Profiles[std::size_t(layer.Chosen[user])].Bindings) {
      if (bound != action || int(binding.User) != user || !IsPose(binding.What)) continue;
      device = user == int(UserPath::Eyes) ? ReplayDevice::Gaze : HandDevice(user);
      return true;
    }
  }
  return false;
}

// What a space stands for; null for a space the layer does not know.
SpaceInfo* Resolve(Layer& layer, XrSpace space, XrTime time) {
  const auto found = layer.Spaces.find(space);
  if (found == layer.Spaces.end()) return nullptr;
  SpaceInfo& info = found->second;
  if (info.Source != SpaceSource::Unknown) return &info;
  ReplayDevice device = ReplayDevice::Head;
  if (info.IsReference && info.ReferenceType == XR_REFERENCE_SPACE_TYPE_VIEW) {
    device = ReplayDevice::Head;
  } else if (info.IsReference || !PoseDeviceOf(layer, info.Action, info.Subaction, device)) {
    // A reference space stays where the runtime puts it in the stage; the
    // runtime is asked once.
    World world;
    if (info.IsReference && FromRuntime(layer, space, time, world) &&
        (world.Flags & kValid) == kValid) {
      info.Source = SpaceSource::Fixed;
      info.Relation = world.Pose;
    } else if (!info.IsReference) {
      info.Source = SpaceSource::Runtime;
    }
    return &info;
  }
  if (layer.Take->HasDevice[int(device)]) {
    info.Source = SpaceSource::Take;
    info.Device = device;
  } else {
    SayOnce(layer, std::string("device ") + kDeviceNames[int(device)],
            std::string(kLayerName) + ": the take has no " + kDeviceNames[int(device)] +
                "; the runtime's is passed on");
    info.Source = SpaceSource::Runtime;
  }
  return &info;
}

bool FromTake(const SpaceInfo* info) {
  return info != nullptr && info->Source == SpaceSource::Take;
}

bool WorldOf(Layer& layer, XrSpace space, const SpaceInfo* info, XrTime time,
             const ReplayPoint& point, World& world) {
  if (FromTake(info)) {
    world = FromTake(LocateReplayDevice(*layer.Take, point, info->Device), info->Offset);
    return true;
  }
  if (info != nullptr && info->Source == SpaceSource::Fixed) {
    world = World{info->Relation, kValid | kTracked, true, {}, {}};
    return true;
  }
  return FromRuntime(layer, space, time, world);
}

XrSpaceLocationFlags Combined(XrSpaceLocationFlags a, XrSpaceLocationFlags b) {
  return a & b & (kValid | kTracked);
}

// target's pose in base's frame, with its velocity when base stands still
// in the stage.
World Relative(const World& base, const World& target, bool baseMoves) {
  World out;
  out.Flags = Combined(base.Flags, target.Flags);
  if (out.Flags == 0) return out;
  out.Pose = Compose(Inverse(base.Pose), target.Pose);
  out.Velocity = target.Velocity && !baseMoves;
  if (out.Velocity) {
    out.Linear = Unrotate(base.Pose.orientation, target.Linear);
    out.Angular = Unrotate(base.Pose.orientation, target.Angular);
  }
  return out;
}

template <typename T>
T* FindInChain(void* next, XrStructureType type) {
  for (auto* s = static_cast<XrBaseOutStructure*>(next); s != nullptr; s = s->next)
    if (s->type == type) return reinterpret_cast<T*>(s);
  return nullptr;
}

// The application named a time: the first is its time zero; in record
// mode a later one closes the sample of the one before.
void CloseRecordedSample(Layer& layer);

void NameTime(Layer& layer, XrTime time) {
  if (!layer.HasZero) {
    layer.HasZero = true;
    layer.Zero = time;
  }
  if (time > layer.LastNamed) layer.LastNamed = time;
  LayerRecording* recording = layer.Recording.get();
  if (recording != nullptr && layer.Session != XR_NULL_HANDLE && layer.Stage != XR_NULL_HANDLE &&
      (!recording->Open || time > recording->Time)) {
    CloseRecordedSample(layer);
    recording->Open = true;
    recording->Time = time;
  }
}

// The runtime's clock now, where the application let the layer read it.
bool RuntimeNow(Layer& layer, XrTime& now) {
  if (layer.Next.ConvertTimespecTimeToTimeKHR == nullptr) return false;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return XR_SUCCEEDED(layer.Next.ConvertTimespecTimeToTimeKHR(layer.Instance, &ts, &now)) &&
         now > 0;
}

// One bound control of an action.
struct Bound {
  int User;
  Control What;
};

// The controls an action is bound to for the asked user paths, in the
// chosen profiles (at most a handful).
int BoundControls(Layer& layer, XrAction action, XrPath subaction, Bound (&out)[16]) {
  ChooseProfiles(layer);
  int count = 0;
  for (int user = 0; user < int(UserPath::Count); ++user) {
    if (!UserAsked(layer, user, subaction) || layer.Chosen[user] < 0) continue;
    for (const auto& [bound, binding] : layer.Profiles[std::size_t(layer.Chosen[user])].Bindings) {
      if (bound != action || int(binding.User) != user || binding.What == Control::None) continue;
      if (count < 16) out[count++] = Bound{user, binding.What};
    }
  }
  return count;
}

bool HandPresent(const ReplayFrame& frame, int user) {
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
  if (!layer.Focused) return value;
  const ReplayFrame& frame = layer.Take->Frames[PointAt(layer, time).Index];
  float longest = -1.0f;
  for (int i = 0; i < count; ++i) {
    if (!HandPresent(frame, bound[i].User) || IsPose(bound[i].What)) continue;
    value.Active = true;
    const float v = ControlValue(frame.Inputs, bound[i].User, bound[i].What);
    if (std::fabs(v) > std::fabs(value.Value)) value.Value = v;
    const XrVector2f stick = ControlVector(frame.Inputs, bound[i].User, bound[i].What);
    const float length = stick.x * stick.x + stick.y * stick.y;
    if (length > longest) longest = length, value.Vector = stick;
  }
  return value;
}

// Whether the take answers this action: replaying, and bound to controls
// it holds. Fills now and before (the values at this sync and the last).
bool TakeAnswers(Layer& layer, XrSession session, const XrActionStateGetInfo* info,
                 ActionValue& now, ActionValue& before) {
  if (!Replaying(layer) || session != layer.Session || info == nullptr) return false;
  Bound bound[16];
  const int count = BoundControls(layer, info->action, info->subactionPath, bound);
  bool inputs = false;
  for (int i = 0; i < count; ++i) inputs = inputs || !IsPose(bound[i].What);
  if (!inputs) return false;
  now = ValueAt(layer, bound, count, layer.SyncTime);
  before = ValueAt(layer, bound, count, layer.PreviousSyncTime);
  return true;
}

// Record mode without a take: what the runtime gave the application is
// kept, through the same bindings.
void KeepGiven(Layer& layer, const XrActionStateGetInfo* info, float value, XrVector2f vector) {
  if (layer.Recording == nullptr || layer.Take != nullptr || info == nullptr) return;
  Bound bound[16];
  const int count = BoundControls(layer, info->action, info->subactionPath, bound);
  for (int i = 0; i < count; ++i) {
    if (bound[i].User == int(UserPath::Eyes)) continue;
    if (bound[i].What == Control::Thumbstick)
      StoreControlVector(layer.Recording->Given, bound[i].User, bound[i].What, vector);
    else
      StoreControl(layer.Recording->Given, bound[i].User, bound[i].What, value);
  }
}

// The last time each action (for each subaction path) changed.
std::map<std::pair<XrAction, XrPath>, XrTime>& ChangeTimes() {
  static std::map<std::pair<XrAction, XrPath>, XrTime> times;
  return times;
}

XrTime LastChange(Layer& layer, const XrActionStateGetInfo* info, bool changed) {
  XrTime& last = ChangeTimes()[{info->action, info->subactionPath}];
  if (changed) last = layer.SyncTime;
  return last;
}

void CloseRecordedSample(Layer& layer) {
  LayerRecording& recording = *layer.Recording;
  if (!recording.Open) return;
  recording.Open = false;
  const XrTime time = recording.Time;
  RecordedFrame frame;
  frame.Seconds = SecondsOf(layer, time);
  frame.RuntimeTime = static_cast<double>(time) * 1e-9;
  if (layer.Take != nullptr) {
    const ReplayPoint point = PointAt(layer, time);
    for (int d = 0; d < int(ReplayDevice::Count); ++d)
      frame.Devices[d] = LocateReplayDevice(*layer.Take, point, ReplayDevice(d));
    for (int h = 0; h < 2; ++h)
      frame.Hands[h] = LocateReplayJoints(*layer.Take, point, h, frame.Joints[h]);
    frame.Inputs = ReplayInputsAt(*layer.Take, point);
  } else {
    auto keep = [&](XrSpace space, ReplayLocation& out) {
      World world;
      if (!FromRuntime(layer, space, time, world)) return;
      out.Pose = world.Pose;
      out.Flags = world.Flags;
      if (world.Velocity) out.LinearVelocity = world.Linear, out.AngularVelocity = world.Angular;
    };
    keep(layer.View, frame.Devices[int(ReplayDevice::Head)]);
    for (auto& [space, info] : layer.Spaces) {
      ReplayDevice device;
      if (!info.IsReference && PoseDeviceOf(layer, info.Action, info.Subaction, device))
        keep(space, frame.Devices[int(device)]);
    }
    if (layer.Next.LocateHandJointsEXT != nullptr) {
      for (const auto& [tracker, hand] : layer.HandTrackers) {
        XrHandJointLocationEXT joints[kHandJointCount];
        XrHandJointLocationsEXT locations{XR_TYPE_HAND_JOINT_LOCATIONS_EXT};
        locations.jointCount = kHandJointCount;
        locations.jointLocations = joints;
        XrHandJointsLocateInfoEXT locate{XR_TYPE_HAND_JOINTS_LOCATE_INFO_EXT};
        locate.baseSpace = layer.Stage;
        locate.time = time;
        if (XR_FAILED(layer.Next.LocateHandJointsEXT(tracker, &locate, &locations)) ||
            !locations.isActive)
          continue;
        frame.Hands[hand] = true;
        for (int j = 0; j < kHandJointCount; ++j) {
          frame.Joints[hand][j].Pose = joints[j].pose;
          frame.Joints[hand][j].Flags = joints[j].locationFlags & (kValid | kTracked);
          frame.Joints[hand][j].Radius = joints[j].radius;
        }
      }
    }
    frame.Inputs = recording.Given;
  }
  recording.Given = ReplayInputs{};
  AppendRecordedFrame(recording, frame);
}

// ---- The intercepted functions ----

XRAPI_ATTR XrResult XRAPI_CALL DestroyInstance(XrInstance instance) {
  Layer& layer = *TheLayer();
  PFN_xrDestroyInstance next = layer.Next.DestroyInstance;
  {
    std::lock_guard lock(layer.Mutex);
    StopLayer(layer);
  }
  return next(instance);
}

XRAPI_ATTR XrResult XRAPI_CALL CreateSession(XrInstance instance, const XrSessionCreateInfo* info,
                                             XrSession* session) {
  Layer& layer = *TheLayer();
  const XrResult result = layer.Next.CreateSession(instance, info, session);
  if (XR_FAILED(result)) return result;
  std::lock_guard lock(layer.Mutex);
  if (layer.Session != XR_NULL_HANDLE || (layer.Take == nullptr && layer.Recording == nullptr))
    return result;
  layer.Session = *session;
  XrReferenceSpaceCreateInfo create{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
  create.poseInReferenceSpace = kIdentityPose;
  create.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_STAGE;
  if (XR_FAILED(layer.Next.CreateReferenceSpace(*session, &create, &layer.Stage))) {
    // Without a stage the take's space is the local one.
    create.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_LOCAL;
    if (XR_FAILED(layer.Next.CreateReferenceSpace(*session, &create, &layer.Stage)))
      layer.Stage = XR_NULL_HANDLE;
  }
  create.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_VIEW;
  if (XR_FAILED(layer.Next.CreateReferenceSpace(*session, &create, &layer.View)))
    layer.View = XR_NULL_HANDLE;
  if (layer.Stage == XR_NULL_HANDLE || layer.View == XR_NULL_HANDLE)
    SayOnce(layer, "spaces",
            std::string(kLayerName) +
                ": the runtime gave no stage or view space; every call passes to the runtime");
  return result;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroySession(XrSession session) {
  Layer& layer = *TheLayer();
  {
    std::lock_guard lock(layer.Mutex);
    if (session == layer.Session) {
      if (layer.Recording != nullptr && layer.Stage != XR_NULL_HANDLE) CloseRecordedSample(layer);
      if (layer.Stage != XR_NULL_HANDLE) layer.Next.DestroySpace(layer.Stage);
      if (layer.View != XR_NULL_HANDLE) layer.Next.DestroySpace(layer.View);
      layer.Stage = layer.View = XR_NULL_HANDLE;
      layer.Session = XR_NULL_HANDLE;
      layer.Spaces.clear();
      layer.HandTrackers.clear();
      layer.ChosenKnown = false;
    }
  }
  return layer.Next.DestroySession(session);
}

XRAPI_ATTR XrResult XRAPI_CALL PollEvent(XrInstance instance, XrEventDataBuffer* event) {
  Layer& layer = *TheLayer();
  const XrResult result = layer.Next.PollEvent(instance, event);
  if (result != XR_SUCCESS || event == nullptr) return result;
  std::lock_guard lock(layer.Mutex);
  if (event->type == XR_TYPE_EVENT_DATA_REFERENCE_SPACE_CHANGE_PENDING) {
    // The runtime moves a reference space: ask again where it is.
    for (auto& [space, info] : layer.Spaces)
      if (info.Source == SpaceSource::Fixed) info.Source = SpaceSource::Unknown;
  } else if (event->type == XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED) {
    layer.ChosenKnown = false;
  }
  return result;
}

XRAPI_ATTR XrResult XRAPI_CALL WaitFrame(XrSession session, const XrFrameWaitInfo* info,
                                         XrFrameState* state) {
  Layer& layer = *TheLayer();
  const XrResult result = layer.Next.WaitFrame(session, info, state);
  if (XR_FAILED(result) || state == nullptr) return result;
  std::lock_guard lock(layer.Mutex);
  if (session == layer.Session && state->predictedDisplayTime > 0) {
    layer.WaitsFrames = true;
    NameTime(layer, state->predictedDisplayTime);
  }
  return result;
}

XRAPI_ATTR XrResult XRAPI_CALL CreateReferenceSpace(XrSession session,
                                                    const XrReferenceSpaceCreateInfo* info,
                                                    XrSpace* space) {
  Layer& layer = *TheLayer();
  const XrResult result = layer.Next.CreateReferenceSpace(session, info, space);
  if (XR_FAILED(result)) return result;
  std::lock_guard lock(layer.Mutex);
  if (session != layer.Session) return result;
  SpaceInfo made;
  made.IsReference = true;
  made.ReferenceType = info->referenceSpaceType;
  made.Offset = info->poseInReferenceSpace;
  layer.Spaces[*space] = made;
  return result;
}

XRAPI_ATTR XrResult XRAPI_CALL CreateActionSpace(XrSession session,
                                                 const XrActionSpaceCreateInfo* info,
                                                 XrSpace* space) {
  Layer& layer = *TheLayer();
  const XrResult result = layer.Next.CreateActionSpace(session, info, space);
  if (XR_FAILED(result)) return result;
  std::lock_guard lock(layer.Mutex);
  if (session != layer.Session) return result;
  SpaceInfo made;
  made.Action = info->action;
  made.Subaction = info->subactionPath;
  made.Offset = info->poseInActionSpace;
  layer.Spaces[*space] = made;
  return result;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroySpace(XrSpace space) {
  Layer& layer = *TheLayer();
  {
    std::lock_guard lock(layer.Mutex);
    layer.Spaces.erase(space);
  }
  return layer.Next.DestroySpace(space);
}

XRAPI_ATTR XrResult XRAPI_CALL LocateSpace(XrSpace space, XrSpace baseSpace, XrTime time,
                                           XrSpaceLocation* location) {
  Layer& layer = *TheLayer();
  std::unique_lock lock(layer.Mutex);
  // A time that is no time is the runtime's to refuse.
  if (!Replaying(layer) || location == nullptr || location->type != XR_TYPE_SPACE_LOCATION ||
      time <= 0) {
    if (layer.Recording != nullptr && time > 0) NameTime(layer, time);
    lock.unlock();
    return layer.Next.LocateSpace(space, baseSpace, time, location);
  }
  NameTime(layer, time);
  const SpaceInfo* target = Resolve(layer, space, time);
  const SpaceInfo* base = Resolve(layer, baseSpace, time);
  World targetWorld, baseWorld;
  const ReplayPoint point = PointAt(layer, time);
  if ((!FromTake(target) && !FromTake(base)) ||
      !WorldOf(layer, space, target, time, point, targetWorld) ||
      !WorldOf(layer, baseSpace, base, time, point, baseWorld)) {
    lock.unlock();
    return layer.Next.LocateSpace(space, baseSpace, time, location);
  }
  const World located = Relative(baseWorld, targetWorld, FromTake(base));
  location->locationFlags = located.Flags;
  location->pose = located.Flags != 0 ? located.Pose : kIdentityPose;
  if (auto* velocity = FindInChain<XrSpaceVelocity>(location->next, XR_TYPE_SPACE_VELOCITY)) {
    velocity->velocityFlags =
        located.Velocity && located.Flags != 0
            ? XR_SPACE_VELOCITY_LINEAR_VALID_BIT | XR_SPACE_VELOCITY_ANGULAR_VALID_BIT
            : 0;
    velocity->linearVelocity = velocity->velocityFlags != 0 ? located.Linear : XrVector3f{};
    velocity->angularVelocity = velocity->velocityFlags != 0 ? located.Angular : XrVector3f{};
  }
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL LocateViews(XrSession session, const XrViewLocateInfo* info,
                                           XrViewState* viewState, uint32_t capacity,
                                           uint32_t* count, XrView* views) {
  Layer& layer = *TheLayer();
  std::unique_lock lock(layer.Mutex);
  if (!Replaying(layer) || session != layer.Session || info == nullptr || viewState == nullptr ||
      capacity == 0 || views == nullptr || info->displayTime <= 0 ||
      !layer.Take->HasDevice[int(ReplayDevice::Head)]) {
    lock.unlock();
    return layer.Next.LocateViews(session, info, viewState, capacity, count, views);
  }
  NameTime(layer, info->displayTime);
  // The runtime places the eyes in the head (and gives their fields of
  // view); the take places the head.
  XrViewLocateInfo inHead = *info;
  inHead.space = layer.View;
  const XrResult result =
      layer.Next.LocateViews(session, &inHead, viewState, capacity, count, views);
  if (XR_FAILED(result)) return result;
  const ReplayPoint point = PointAt(layer, info->displayTime);
  World head = FromTake(LocateReplayDevice(*layer.Take, point, ReplayDevice::Head), kIdentityPose);
  World base;
  const SpaceInfo* baseInfo = Resolve(layer, info->space, info->displayTime);
  if (!WorldOf(layer, info->space, baseInfo, info->displayTime, point, base)) {
    lock.unlock();
    return layer.Next.LocateViews(session, info, viewState, capacity, count, views);
  }
  const World located = Relative(base, head, true);
  viewState->viewStateFlags = located.Flags;
  const uint32_t n = std::min(capacity, count != nullptr ? *count : 0u);
  for (uint32_t i = 0; i < n; ++i) {
    const XrPosef eye = IsUsablePose(views[i].pose) ? views[i].pose : kIdentityPose;
    views[i].pose = located.Flags != 0 ? Compose(located.Pose, eye) : kIdentityPose;
  }
  return result;
}

XRAPI_ATTR XrResult XRAPI_CALL CreateAction(XrActionSet set, const XrActionCreateInfo* info,
                                            XrAction* action) {
  Layer& layer = *TheLayer();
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
    layer.Actions.erase(action);
  }
  return layer.Next.DestroyAction(action);
}

std::string PathText(Layer& layer, XrPath path) {
  char text[XR_MAX_PATH_LENGTH] = "";
  uint32_t length = 0;
  if (XR_FAILED(layer.Next.PathToString(layer.Instance, path, sizeof text, &length, text)))
    return {};
  text[sizeof text - 1] = '\0';
  return text;
}

XRAPI_ATTR XrResult XRAPI_CALL SuggestInteractionProfileBindings(
    XrInstance instance, const XrInteractionProfileSuggestedBinding* suggested) {
  Layer& layer = *TheLayer();
  const XrResult result = layer.Next.SuggestInteractionProfileBindings(instance, suggested);
  if (XR_FAILED(result) || suggested == nullptr) return result;
  std::lock_guard lock(layer.Mutex);
  SuggestedProfile profile;
  profile.Profile = suggested->interactionProfile;
  profile.Name = PathText(layer, suggested->interactionProfile);
  for (uint32_t i = 0; i < suggested->countSuggestedBindings; ++i) {
    const XrActionSuggestedBinding& b = suggested->suggestedBindings[i];
    profile.Bindings.emplace_back(b.action, ParseBinding(PathText(layer, b.binding)));
  }
  // A later suggestion for a profile replaces the earlier one.
  std::erase_if(layer.Profiles,
                [&](const SuggestedProfile& p) { return p.Profile == profile.Profile; });
  layer.Profiles.push_back(std::move(profile));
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
  const XrResult result = layer.Next.SyncActions(session, info);
  std::lock_guard lock(layer.Mutex);
  if (session != layer.Session) return result;
  // Inputs are read at the frame's predicted time, or, for an application
  // that waits for no frames, at the runtime's now.
  XrTime time = layer.LastNamed;
  if (!layer.WaitsFrames) RuntimeNow(layer, time);
  if (!layer.HasZero && time > 0) {
    layer.HasZero = true;
    layer.Zero = time;
  }
  layer.PreviousSyncTime = layer.SyncTime != 0 ? layer.SyncTime : time;
  layer.SyncTime = time;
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
    lock.unlock();
    const XrResult result = layer.Next.GetActionStateBoolean(session, info, state);
    if (XR_SUCCEEDED(result) && state != nullptr && state->isActive) {
      lock.lock();
      KeepGiven(layer, info, state->currentState ? 1.0f : 0.0f, {});
    }
    return result;
  }
  const bool current = now.Value > 0.5f, previous = before.Value > 0.5f;
  state->isActive = now.Active;
  state->currentState = now.Active && current;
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
    if (Replaying(layer) && session == layer.Session && info != nullptr && state != nullptr &&
        PoseDeviceOf(layer, info->action, info->subactionPath, device) &&
        layer.Take->HasDevice[int(device)]) {
      const ReplayFrame& frame = layer.Take->Frames[PointAt(layer, layer.SyncTime).Index];
      state->isActive = layer.Focused && (frame.Devices[int(device)].Flags &
                                          XR_SPACE_LOCATION_ORIENTATION_VALID_BIT) != 0;
      return XR_SUCCESS;
    }
  }
  return layer.Next.GetActionStatePose(session, info, state);
}

XRAPI_ATTR XrResult XRAPI_CALL CreateHandTrackerEXT(XrSession session,
                                                    const XrHandTrackerCreateInfoEXT* info,
                                                    XrHandTrackerEXT* tracker) {
  Layer& layer = *TheLayer();
  const XrResult result = layer.Next.CreateHandTrackerEXT(session, info, tracker);
  if (XR_FAILED(result) || info == nullptr) return result;
  std::lock_guard lock(layer.Mutex);
  if (session == layer.Session)
    layer.HandTrackers[*tracker] = info->hand == XR_HAND_LEFT_EXT ? 0 : 1;
  return result;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroyHandTrackerEXT(XrHandTrackerEXT tracker) {
  Layer& layer = *TheLayer();
  {
    std::lock_guard lock(layer.Mutex);
    layer.HandTrackers.erase(tracker);
  }
  return layer.Next.DestroyHandTrackerEXT(tracker);
}

XRAPI_ATTR XrResult XRAPI_CALL LocateHandJointsEXT(XrHandTrackerEXT tracker,
                                                   const XrHandJointsLocateInfoEXT* info,
                                                   XrHandJointLocationsEXT* locations) {
  Layer& layer = *TheLayer();
  std::unique_lock lock(layer.Mutex);
  const auto found = layer.HandTrackers.find(tracker);
  if (!Replaying(layer) || found == layer.HandTrackers.end() || info == nullptr ||
      info->time <= 0 || locations == nullptr || locations->jointCount != kHandJointCount ||
      locations->jointLocations == nullptr) {
    if (layer.Recording != nullptr && info != nullptr && info->time > 0)
      NameTime(layer, info->time);
    lock.unlock();
    return layer.Next.LocateHandJointsEXT(tracker, info, locations);
  }
  const int hand = found->second;
  NameTime(layer, info->time);
  if (!layer.Take->HasJoints[hand]) {
    SayOnce(layer, "joints " + std::to_string(hand),
            std::string(kLayerName) + ": the take has no " + (hand == 0 ? "left" : "right") +
                " hand joints; the runtime's are passed on");
    lock.unlock();
    return layer.Next.LocateHandJointsEXT(tracker, info, locations);
  }
  const ReplayPoint point = PointAt(layer, info->time);
  World base;
  const SpaceInfo* baseInfo = Resolve(layer, info->baseSpace, info->time);
  if (!WorldOf(layer, info->baseSpace, baseInfo, info->time, point, base)) {
    lock.unlock();
    return layer.Next.LocateHandJointsEXT(tracker, info, locations);
  }
  ReplayLocation joints[kHandJointCount];
  const bool active = LocateReplayJoints(*layer.Take, point, hand, joints);
  auto* velocities =
      FindInChain<XrHandJointVelocitiesEXT>(locations->next, XR_TYPE_HAND_JOINT_VELOCITIES_EXT);
  if (velocities != nullptr &&
      (velocities->jointCount != kHandJointCount || velocities->jointVelocities == nullptr))
    velocities = nullptr;
  locations->isActive = active ? XR_TRUE : XR_FALSE;
  for (int j = 0; j < kHandJointCount; ++j) {
    XrHandJointLocationEXT& out = locations->jointLocations[j];
    World located;
    if (active) located = Relative(base, FromTake(joints[j], kIdentityPose), FromTake(baseInfo));
    out.locationFlags = located.Flags;
    out.pose = located.Flags != 0 ? located.Pose : kIdentityPose;
    out.radius = active ? joints[j].Radius : 0.0f;
    if (velocities != nullptr) {
      XrHandJointVelocityEXT& v = velocities->jointVelocities[j];
      const bool known = located.Velocity && located.Flags != 0;
      v.velocityFlags =
          known ? XR_SPACE_VELOCITY_LINEAR_VALID_BIT | XR_SPACE_VELOCITY_ANGULAR_VALID_BIT : 0;
      v.linearVelocity = known ? located.Linear : XrVector3f{};
      v.angularVelocity = known ? located.Angular : XrVector3f{};
    }
  }
  return XR_SUCCESS;
}

struct Intercepted {
  const char* Name;
  PFN_xrVoidFunction Function;
};

#define TELVANE_INTERCEPT(name) \
  { "xr" #name, reinterpret_cast<PFN_xrVoidFunction>(&name) }
const Intercepted kIntercepted[] = {
    TELVANE_INTERCEPT(DestroyInstance),
    TELVANE_INTERCEPT(CreateSession),
    TELVANE_INTERCEPT(DestroySession),
    TELVANE_INTERCEPT(PollEvent),
    TELVANE_INTERCEPT(WaitFrame),
    TELVANE_INTERCEPT(CreateReferenceSpace),
    TELVANE_INTERCEPT(CreateActionSpace),
    TELVANE_INTERCEPT(DestroySpace),
    TELVANE_INTERCEPT(LocateSpace),
    TELVANE_INTERCEPT(LocateViews),
    TELVANE_INTERCEPT(CreateAction),
    TELVANE_INTERCEPT(DestroyAction),
    TELVANE_INTERCEPT(SuggestInteractionProfileBindings),
    TELVANE_INTERCEPT(GetCurrentInteractionProfile),
    TELVANE_INTERCEPT(SyncActions),
    TELVANE_INTERCEPT(GetActionStateBoolean),
    TELVANE_INTERCEPT(GetActionStateFloat),
    TELVANE_INTERCEPT(GetActionStateVector2f),
    TELVANE_INTERCEPT(GetActionStatePose),
    TELVANE_INTERCEPT(CreateHandTrackerEXT),
    TELVANE_INTERCEPT(DestroyHandTrackerEXT),
    TELVANE_INTERCEPT(LocateHandJointsEXT),
};
#undef TELVANE_INTERCEPT

}  // namespace

PFN_xrVoidFunction InterceptedFunction(const char* name) {
  for (const Intercepted& i : kIntercepted)
    if (std::strcmp(i.Name, name) == 0) return i.Function;
  return nullptr;
}

void SayOnce(Layer& layer, const std::string& kind, const std::string& line) {
  if (layer.Said.insert(kind).second) Report(line);
}

Layer* TheLayer() {
  static Layer layer;
  return &layer;
}

Layer* LayerOf(XrInstance instance) {
  Layer* layer = TheLayer();
  return instance != XR_NULL_HANDLE && layer->Instance == instance ? layer : nullptr;
}

void StartLayer(Layer& layer, XrInstance instance, PFN_xrGetInstanceProcAddr next) {
  layer.Instance = instance;
  layer.Next = NextFunctions{};
  layer.Next.GetInstanceProcAddr = next;
#define TELVANE_LAYER_LOOK_UP(name)                                                             \
  if (XR_FAILED(                                                                                \
          next(instance, "xr" #name, reinterpret_cast<PFN_xrVoidFunction*>(&layer.Next.name)))) \
    layer.Next.name = nullptr;
  TELVANE_LAYER_EXTENSION_FUNCTIONS(TELVANE_LAYER_LOOK_UP)
  bool complete = true;
#define TELVANE_LAYER_CORE(name) \
  TELVANE_LAYER_LOOK_UP(name)    \
  complete = complete && layer.Next.name != nullptr;
  TELVANE_LAYER_NEXT_FUNCTIONS(TELVANE_LAYER_CORE)
#undef TELVANE_LAYER_CORE
#undef TELVANE_LAYER_LOOK_UP

  const std::string passing = "; every call passes to the runtime";
  if (!complete) {
    SayOnce(layer, "functions",
            std::string(kLayerName) + ": the runtime lacks a core function" + passing);
    return;
  }
  layer.Active = true;
  const Result<LayerOptions> options = ReadLayerOptionsFromEnvironment();
  if (!options.Ok) {
    SayOnce(layer, "options", std::string(kLayerName) + ": " + options.Error + passing);
    return;
  }
  const char* users[] = {"/user/hand/left", "/user/hand/right", "/user/eyes_ext"};
  for (int u = 0; u < int(UserPath::Count); ++u)
    layer.Next.StringToPath(instance, users[u], &layer.UserPaths[u]);

  if (!options.Value.ReplayTake.empty()) {
    const std::string& path = options.Value.ReplayTake;
    Result<ReplayTake> take = LoadReplayTake(path);
    if (!take.Ok) {
      SayOnce(layer, "take",
              std::string(kLayerName) + ": cannot replay " + path + ": " + take.Error + passing);
    } else {
      const double duration = take.Value.Frames.back().Time - take.Value.Frames.front().Time;
      if (!options.Value.Loop && options.Value.Start > duration) {
        SayOnce(layer, "take",
                std::string(kLayerName) + ": TELVANE_REPLAY_START is past the end of " + path +
                    " (" + std::to_string(duration) + " s)" + passing);
      } else {
        layer.Take = std::make_unique<ReplayTake>(std::move(take.Value));
        layer.Clock = ReplayClock{options.Value.Start, options.Value.Loop};
      }
    }
  }
  if (!options.Value.RecordTake.empty()) {
    XrInstanceProperties properties{XR_TYPE_INSTANCE_PROPERTIES};
    std::string runtime;
    if (XR_SUCCEEDED(layer.Next.GetInstanceProperties(instance, &properties)))
      runtime = properties.runtimeName;
    auto recording = StartLayerRecording(options.Value.RecordTake, runtime);
    if (!recording.Ok)
      SayOnce(layer, "record",
              std::string(kLayerName) + ": cannot record " + options.Value.RecordTake + ": " +
                  recording.Error);
    else
      layer.Recording = std::move(recording.Value);
  }
}

void StopLayer(Layer& layer) {
  if (layer.Recording != nullptr) {
    if (layer.Session != XR_NULL_HANDLE && layer.Stage != XR_NULL_HANDLE)
      CloseRecordedSample(layer);
    FinishLayerRecording(*layer.Recording);
    const TakeWriterStatus status = TakeStatus(*layer.Recording->Writer);
    if (status.State == TakeWriterState::NotKept)
      Report(std::string(kLayerName) + ": the recorded take was not kept: " + status.Reason);
    layer.Recording.reset();
  }
  layer.Take.reset();
  layer.Active = false;
  layer.Instance = XR_NULL_HANDLE;
  layer.Session = XR_NULL_HANDLE;
  layer.Stage = layer.View = XR_NULL_HANDLE;
  layer.Spaces.clear();
  layer.Actions.clear();
  layer.Profiles.clear();
  layer.HandTrackers.clear();
  layer.ChosenKnown = false;
  layer.HasZero = layer.WaitsFrames = false;
  layer.LastNamed = layer.SyncTime = layer.PreviousSyncTime = 0;
  layer.Said.clear();
  ChangeTimes().clear();
}

}  // namespace telvane
