// The layer's view of the application's world: its clock, where its spaces
// are in the stage, the bindings it reads, and record mode's samples.
#include "openxr_layer/layer_world.h"

#include <algorithm>
#include <string>

#include "openxr_layer/layer_record.h"

namespace telvane {

namespace {

// Matched against the names of suggested profiles; ChooseProfiles prefers it over every other
// profile.
constexpr const char* kTouchProfile = "/interaction_profiles/oculus/touch_controller";
// Indexed by int(ReplayDevice); used only for Resolve's messages.
constexpr const char* kDeviceNames[] = {"head", "left controller", "right controller", "eye gaze"};

XrVector3f Cross(const XrVector3f& a, const XrVector3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The conjugate rotates the other way, which inverts the rotation only for a unit quaternion.
XrVector3f Unrotate(const XrQuaternionf& q, const XrVector3f& v) {
  return Rotate(XrQuaternionf{-q.x, -q.y, -q.z, q.w}, v);
}

// A bit survives only when both locations have it and it is a valid or tracked bit. Example: base
// with all four bits, target with only orientation valid, gives orientation valid.
XrSpaceLocationFlags Combined(XrSpaceLocationFlags a, XrSpaceLocationFlags b) {
  return a & b & (kValid | kTracked);
}

}  // namespace

bool Replaying(const Layer& layer) {
  return layer.Take != nullptr && layer.Session != XR_NULL_HANDLE && layer.Stage != XR_NULL_HANDLE;
}

double SecondsOf(const Layer& layer, XrTime time) {
  return layer.HasZero ? static_cast<double>(time - layer.Zero) * 1e-9 : 0.0;
}

ReplayPoint PointAt(Layer& layer, XrTime time) {
  const double takeTime = TakeTimeFor(*layer.Take, layer.Clock, SecondsOf(layer, time));
  const ReplayPoint point = FindReplayPoint(*layer.Take, takeTime, layer.Hint);
  // The frame found is kept as the start for the next look-up.
  layer.Hint = point.Index;
  return point;
}

// With no flags, the identity pose is returned without velocity. Otherwise the offset point's
// linear velocity is the device's plus angular × rotated offset. Example: angular (0,1,0) and arm
// (1,0,0) add (0,0,-1).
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

bool FromRuntime(Layer& layer, XrSpace space, XrTime time, World& world) {
  XrSpaceVelocity velocity{XR_TYPE_SPACE_VELOCITY};
  XrSpaceLocation location{XR_TYPE_SPACE_LOCATION, &velocity};
  // On failure world is left as it was.
  if (XR_FAILED(layer.Next.LocateSpace(space, layer.Stage, time, &location))) return false;
  world.Pose = location.pose;
  world.Flags = location.locationFlags & (kValid | kTracked);
  const XrSpaceVelocityFlags both =
      XR_SPACE_VELOCITY_LINEAR_VALID_BIT | XR_SPACE_VELOCITY_ANGULAR_VALID_BIT;
  // Velocity counts as known only when both linear and angular are valid.
  world.Velocity = (velocity.velocityFlags & both) == both;
  world.Linear = velocity.linearVelocity;
  world.Angular = velocity.angularVelocity;
  return true;
}

void ChooseProfiles(Layer& layer) {
  // Worked out once; ChosenKnown holds the result until something clears it.
  if (layer.ChosenKnown) return;
  for (int user = 0; user < int(UserPath::Count); ++user) {
    int chosen = -1, current = -1, touch = -1;
    XrInteractionProfileState state{XR_TYPE_INTERACTION_PROFILE_STATE};
    // Eye gaze never asks the runtime; after a failed or skipped call the current profile is the
    // null path.
    if (user != int(UserPath::Eyes) && layer.Session != XR_NULL_HANDLE &&
        XR_SUCCEEDED(layer.Next.GetCurrentInteractionProfile(layer.Session, layer.UserPaths[user],
                                                             &state))) {
    } else {
      state.interactionProfile = XR_NULL_PATH;
    }
    // Only profiles with a binding for this user count: chosen keeps the first of them, touch and
    // current the last that match.
    for (int p = 0; p < int(layer.Profiles.size()); ++p) {
      const SuggestedProfile& profile = layer.Profiles[std::size_t(p)];
      const bool binds = std::any_of(profile.Bindings.begin(), profile.Bindings.end(),
                                     [&](const auto& b) { return int(b.second.User) == user; });
      if (!binds) continue;
      if (chosen < 0) chosen = p;
      if (profile.Name == kTouchProfile) touch = p;
      if (profile.Profile == state.interactionProfile) current = p;
    }
    // Touch first, then the runtime's current profile, then the first suggested. Example: profiles
    // [A, Touch] both binding the left hand give Chosen[left] = 1.
    layer.Chosen[user] = touch >= 0 ? touch : current >= 0 ? current : chosen;
  }
  layer.ChosenKnown = true;
}

bool UserAsked(const Layer& layer, int user, XrPath subaction) {
  return subaction == XR_NULL_PATH || layer.UserPaths[user] == subaction;
}

// Users are checked in order, so the first pose binding found in a chosen profile wins; eyes map
// to Gaze, the others to HandDevice(user).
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

SpaceInfo* Resolve(Layer& layer, XrSpace space, XrTime time) {
  const auto found = layer.Spaces.find(space);
  if (found == layer.Spaces.end()) return nullptr;
  SpaceInfo& info = found->second;
  // Only an Unknown space is worked out; any other source is final.
  if (info.Source != SpaceSource::Unknown) return &info;
  ReplayDevice device = ReplayDevice::Head;
  // The view reference space follows the take's head.
  if (info.IsReference && info.ReferenceType == XR_REFERENCE_SPACE_TYPE_VIEW) {
    device = ReplayDevice::Head;
  } else if (info.IsReference || !PoseDeviceOf(layer, info.Action, info.Subaction, device)) {
    // A reference space stays where the runtime puts it in the stage; the
    // runtime is asked once.
    World world;
    // A reference space becomes Fixed only when the runtime gives both orientation and position
    // valid; otherwise it stays Unknown and is asked again next time. An action space bound to no
    // take pose is passed to the runtime for good.
    if (info.IsReference && FromRuntime(layer, space, time, world) &&
        (world.Flags & kValid) == kValid) {
      info.Source = SpaceSource::Fixed;
      info.Relation = world.Pose;
    } else if (!info.IsReference) {
      info.Source = SpaceSource::Runtime;
    }
    return &info;
  }
  // A device the take lacks falls back to the runtime, said once per device.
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
    // A Fixed space stands still in the stage: always valid and tracked, with zero velocities
    // marked known.
    world = World{info->Relation, kValid | kTracked, true, {}, {}};
    return true;
  }
  return FromRuntime(layer, space, time, world);
}

World Relative(const World& base, const World& target, bool baseMoves) {
  World out;
  out.Flags = Combined(base.Flags, target.Flags);
  // With no common flags the pose stays the identity.
  if (out.Flags == 0) return out;
  out.Pose = Compose(Inverse(base.Pose), target.Pose);
  // Velocity is given only when base stands still, since the terms from base's own motion are not
  // computed; it is only rotated into base's frame.
  out.Velocity = target.Velocity && !baseMoves;
  if (out.Velocity) {
    out.Linear = Unrotate(base.Pose.orientation, target.Linear);
    out.Angular = Unrotate(base.Pose.orientation, target.Angular);
  }
  return out;
}

void NameTime(Layer& layer, XrTime time) {
  if (!layer.HasZero) {
    layer.HasZero = true;
    layer.Zero = time;
  }
  // LastNamed only grows; an earlier time does not lower it.
  if (time > layer.LastNamed) layer.LastNamed = time;
  LayerRecording* recording = layer.Recording.get();
  // A sample needs the session and stage. A new one opens when none is open or the time is later;
  // an equal or earlier time joins the open one.
  if (recording != nullptr && layer.Session != XR_NULL_HANDLE && layer.Stage != XR_NULL_HANDLE &&
      (!recording->Open || time > recording->Time)) {
    CloseRecordedSample(layer);
    recording->Open = true;
    recording->Time = time;
  }
}

bool RuntimeNow(Layer& layer, XrTime& now) {
  if (layer.Next.ConvertTimespecTimeToTimeKHR == nullptr) return false;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // A zero or negative result counts as failure.
  return XR_SUCCEEDED(layer.Next.ConvertTimespecTimeToTimeKHR(layer.Instance, &ts, &now)) &&
         now > 0;
}

void CloseRecordedSample(Layer& layer) {
  // Recording must be non-null here.
  LayerRecording& recording = *layer.Recording;
  if (!recording.Open) return;
  recording.Open = false;
  const XrTime time = recording.Time;
  RecordedFrame frame;
  frame.Seconds = SecondsOf(layer, time);
  // Nanoseconds to seconds, e.g. 2,000,000,000 ns gives 2.0.
  frame.RuntimeTime = static_cast<double>(time) * 1e-9;
  // While a take plays, the sample holds the take's state at that time rather than the runtime's.
  if (layer.Take != nullptr) {
    const ReplayPoint point = PointAt(layer, time);
    for (int d = 0; d < int(ReplayDevice::Count); ++d)
      frame.Devices[d] = LocateReplayDevice(*layer.Take, point, ReplayDevice(d));
    for (int h = 0; h < 2; ++h)
      frame.Hands[h] = LocateReplayJoints(*layer.Take, point, h, frame.Joints[h]);
    frame.Inputs = ReplayInputsAt(*layer.Take, point);
  } else {
    // A location the runtime cannot give stays as constructed; velocities are copied only when
    // both are known.
    auto keep = [&](XrSpace space, ReplayLocation& out) {
      World world;
      if (!FromRuntime(layer, space, time, world)) return;
      out.Pose = world.Pose;
      out.Flags = world.Flags;
      if (world.Velocity) out.LinearVelocity = world.Linear, out.AngularVelocity = world.Angular;
    };
    keep(layer.View, frame.Devices[int(ReplayDevice::Head)]);
    // Each action space bound to a take pose is located; two spaces for one device overwrite in
    // the map's order.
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
        // A failed or inactive tracker leaves its hand marked untracked.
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
  // Cleared after each sample so the next one gathers its inputs anew.
  recording.Given = ReplayInputs{};
  AppendRecordedFrame(recording, frame);
}

}  // namespace telvane
