// The calls the layer answers from the take or watches to know what the
// application made: the session and its spaces, locating the head, the
// controllers, the hands' joints and the gaze, the frames that set the
// clock; the function table and the layer's start and stop. The action
// states are in layer_actions.cpp. Every other call goes to the runtime
// untouched, and so does every call while nothing is replayed.
#include <algorithm>
#include <cstring>
#include <string>

#include "openxr_layer/layer_record.h"
#include "openxr_layer/layer_world.h"
#include "text/report.h"

namespace telvane {

namespace {

// ---- The intercepted functions ----

XRAPI_ATTR XrResult XRAPI_CALL DestroyInstance(XrInstance instance) {
  Layer& layer = *TheLayer();
  PFN_xrDestroyInstance next = layer.Next.DestroyInstance;
  {
    std::lock_guard lock(layer.Mutex);
    // Stopping before the instance is destroyed lets StopLayer close the last recorded sample
    // while the session's stage space still exists. The runtime's destroy runs after the lock is
    // released.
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
  // Only the first session is followed, and only when there is a take to replay or a recording to
  // write. A second session, or one made while neither exists, is returned untouched and gets no
  // spaces of the layer's own.
  if (layer.Session != XR_NULL_HANDLE || (layer.Take == nullptr && layer.Recording == nullptr))
    return result;
  layer.Session = *session;
  XrReferenceSpaceCreateInfo create{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
  create.poseInReferenceSpace = kIdentityPose;
  // The layer's own stage and view spaces are made through the runtime's function, not the
  // intercepted CreateReferenceSpace, so they never enter layer.Spaces and are never resolved like
  // the application's spaces.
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
  // The message goes out once per layer under the key "spaces". Later calls see the null handle
  // and go to the runtime.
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
    // Calls for any other session only forward the destroy. For the followed session, the final
    // recorded sample is closed first, while the stage space is still valid.
    if (session == layer.Session) {
      if (layer.Recording != nullptr && layer.Stage != XR_NULL_HANDLE) CloseRecordedSample(layer);
      if (layer.Stage != XR_NULL_HANDLE) layer.Next.DestroySpace(layer.Stage);
      if (layer.View != XR_NULL_HANDLE) layer.Next.DestroySpace(layer.View);
      layer.Stage = layer.View = XR_NULL_HANDLE;
      layer.Session = XR_NULL_HANDLE;
      // The runtime destroys a session's spaces and hand trackers with it, so their entries are
      // dropped here rather than in DestroySpace or DestroyHandTrackerEXT.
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
  // XR_EVENT_UNAVAILABLE is a success code with no event behind it, so only XR_SUCCESS lets the
  // buffer be read.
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
  // Non-positive predicted times and frames of other sessions are ignored. WaitsFrames notes that
  // this application waits on frames.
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
  // Spaces of sessions the layer does not follow are not entered, so they are always located by
  // the runtime.
  if (session != layer.Session) return result;
  SpaceInfo made;
  made.IsReference = true;
  made.ReferenceType = info->referenceSpaceType;
  made.Offset = info->poseInReferenceSpace;
  // The entry is keyed by the handle the runtime returned, which overwrites any older entry that
  // had the same handle value.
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
  // IsReference keeps its default here, which marks the space as an action space rather than a
  // reference space.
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
    // Erasing a handle that was never entered does nothing; the runtime still gets the call.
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
    // While recording, the time the application asks about still reaches NameTime, even though the
    // runtime answers the call.
    if (layer.Recording != nullptr && time > 0) NameTime(layer, time);
    lock.unlock();
    return layer.Next.LocateSpace(space, baseSpace, time, location);
  }
  NameTime(layer, time);
  const SpaceInfo* target = Resolve(layer, space, time);
  const SpaceInfo* base = Resolve(layer, baseSpace, time);
  World targetWorld, baseWorld;
  const ReplayPoint point = PointAt(layer, time);
  // The runtime answers when neither space comes from the take, or when either space cannot be
  // placed at this time. The lock is released first so the runtime is never called under the layer
  // mutex.
  if ((!FromTake(target) && !FromTake(base)) ||
      !WorldOf(layer, space, target, time, point, targetWorld) ||
      !WorldOf(layer, baseSpace, base, time, point, baseWorld)) {
    lock.unlock();
    return layer.Next.LocateSpace(space, baseSpace, time, location);
  }
  // The third argument tells Relative whether the base came from the take. The result places the
  // target in the base.
  const World located = Relative(baseWorld, targetWorld, FromTake(base));
  location->locationFlags = located.Flags;
  // When no flag is set, the pose is the identity rather than whatever the caller's struct held.
  location->pose = located.Flags != 0 ? located.Pose : kIdentityPose;
  if (auto* velocity = FindInChain<XrSpaceVelocity>(location->next, XR_TYPE_SPACE_VELOCITY)) {
    // The velocity is only marked valid when the located world carries a velocity and has some
    // location flag. Otherwise both vectors are zeroed.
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
  // The call goes to the runtime when any of these is missing: a followed session, usable buffers,
  // a positive time, or a head in the take.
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
  // The runtime is asked for the eyes in the view space, which gives their poses relative to the
  // head along with their fields of view.
  inHead.space = layer.View;
  const XrResult result =
      layer.Next.LocateViews(session, &inHead, viewState, capacity, count, views);
  if (XR_FAILED(result)) return result;
  const ReplayPoint point = PointAt(layer, info->displayTime);
  World head = FromTake(LocateReplayDevice(*layer.Take, point, ReplayDevice::Head), kIdentityPose);
  World base;
  const SpaceInfo* baseInfo = Resolve(layer, info->space, info->displayTime);
  // If the base space cannot be placed, the runtime is asked again with the caller's own info, so
  // its second answer replaces the first in the same buffers.
  if (!WorldOf(layer, info->space, baseInfo, info->displayTime, point, base)) {
    lock.unlock();
    return layer.Next.LocateViews(session, info, viewState, capacity, count, views);
  }
  const World located = Relative(base, head, true);
  viewState->viewStateFlags = located.Flags;
  // Only views the runtime filled are moved. For example, capacity 2 and *count 2 give both eyes,
  // while a null count gives n = 0 and leaves every view as the runtime wrote it.
  const uint32_t n = std::min(capacity, count != nullptr ? *count : 0u);
  for (uint32_t i = 0; i < n; ++i) {
    // An eye pose the runtime left unusable is replaced by the identity, which puts that eye
    // exactly at the head.
    const XrPosef eye = IsUsablePose(views[i].pose) ? views[i].pose : kIdentityPose;
    // Compose takes the head in the base and the eye in the head, giving the eye in the base.
    views[i].pose = located.Flags != 0 ? Compose(located.Pose, eye) : kIdentityPose;
  }
  return result;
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
  // Trackers not made on the followed session are absent from the map. Joint sets of any size
  // other than kHandJointCount also go to the runtime.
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
    // The message is said once per hand under the keys "joints 0" and "joints 1".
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
  // A velocity array of the wrong size or with no storage is ignored, and no velocities are
  // written to it.
  if (velocities != nullptr &&
      (velocities->jointCount != kHandJointCount || velocities->jointVelocities == nullptr))
    velocities = nullptr;
  locations->isActive = active ? XR_TRUE : XR_FALSE;
  for (int j = 0; j < kHandJointCount; ++j) {
    XrHandJointLocationEXT& out = locations->jointLocations[j];
    World located;
    // For an inactive hand, located stays a default World and the radius below is 0.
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

// Pairs an OpenXR function name with the layer's function that replaces it.
struct Intercepted {
  const char* Name;
  PFN_xrVoidFunction Function;
};

// The name gets the "xr" prefix, so TELVANE_INTERCEPT(LocateSpace) yields {"xrLocateSpace",
// &LocateSpace}.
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
    TELVANE_INTERCEPT(CreateHandTrackerEXT),
    TELVANE_INTERCEPT(DestroyHandTrackerEXT),
    TELVANE_INTERCEPT(LocateHandJointsEXT),
};
#undef TELVANE_INTERCEPT

}  // namespace

PFN_xrVoidFunction InterceptedFunction(const char* name) {
  // The table is searched linearly. Names not in it fall through to ActionFunction, whose answer,
  // null included, is returned as it is.
  for (const Intercepted& i : kIntercepted)
    if (std::strcmp(i.Name, name) == 0) return i.Function;
  return ActionFunction(name);
}

void SayOnce(Layer& layer, const std::string& kind, const std::string& line) {
  // A kind already in Said reports nothing, even if the line differs. StopLayer clears Said, so
  // messages can appear again for a later instance.
  if (layer.Said.insert(kind).second) Report(line);
}

Layer* TheLayer() {
  // A function-local static gives one Layer for the whole process, built on the first call.
  static Layer layer;
  return &layer;
}

Layer* LayerOf(XrInstance instance) {
  Layer* layer = TheLayer();
  // A null handle, or any instance other than the one the layer serves, yields nullptr.
  return instance != XR_NULL_HANDLE && layer->Instance == instance ? layer : nullptr;
}

// The next functions are looked up first. A missing extension function only leaves that pointer
// null, but a missing core function leaves Active false, and then GetInstanceProcAddr hands out
// the runtime's functions. Active is set before the options are read. As a result, bad options
// leave the layer active but with no take and no recording, and CreateSession then follows
// nothing.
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
  // The order of these paths matches the UserPath indices used to fill UserPaths.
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
      // The duration runs from the first frame's time to the last. For example, frames at 10.0 and
      // 70.0 give 60 s: a start of 75 is refused without looping and accepted with looping.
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
  // Recording does not depend on replay. The runtime name stays empty when the instance properties
  // cannot be read.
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
    // The last sample is closed only while a session and its stage space still exist, before the
    // writer is finished.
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
  // Clearing Instance lets the next CreateApiLayerInstance start the layer again. Said is cleared
  // so that instance's messages are shown afresh.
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
  ForgetActionChanges();
}

}  // namespace telvane
