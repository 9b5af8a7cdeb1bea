/*
 * Turns a recorded take into frames the layer can replay, and answers where each device is at a
 * given time. ReplayTakeFrom walks the samples once. It reads head and controller poses from the
 * runtime's tracking state, and reads gaze and hand joints from the device list when that list has
 * one frame per sample. Each frame's joints go into a shared array as a block of kHandJointCount
 * locations, and the frame's Joints entry holds the block's offset. At replay, TakeTimeFor maps
 * the application's seconds to take time, FindReplayPoint turns that time into a frame and a
 * fraction, and LocateReplayDevice and LocateReplayJoints interpolate toward the next frame.
 */
#include "openxr_layer/replay_take.h"

#include <algorithm>
#include <cmath>

#include "records/ovr_records.h"

namespace telvane {

namespace {

// Both valid bits. Has requires all of them, so interpolation needs a full pose at both ends.
constexpr XrSpaceLocationFlags kValid =
    XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT;

XrVector3f Vector(const ovrVector3f& v) { return {v.x, v.y, v.z}; }

XrPosef Pose(const ovrPosef& p) {
  return {{p.Orientation.x, p.Orientation.y, p.Orientation.z, p.Orientation.w}, Vector(p.Position)};
}

bool Finite(const XrVector3f& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A pose the take holds: valid when it is a usable pose (a device that is
// not there is stored as zeros), tracked as its status says.
ReplayLocation FromPoseState(const ovrPoseStatef& state, uint32_t status) {
  // Returned unchanged when the pose is unusable: an identity pose with zero flags, which Between
  // and HasDevice treat as absent.
  ReplayLocation location;
  const XrPosef pose = Pose(state.ThePose);
  if (!IsUsablePose(pose)) return location;
  location.Pose = pose;
  // Both valid bits are always set here; only the tracked bits depend on the status.
  location.Flags = FlagsFromStatus(status);
  location.LinearVelocity = Vector(state.LinearVelocity);
  location.AngularVelocity = Vector(state.AngularVelocity);
  // Each velocity is zeroed as a whole when any component is not finite; the pose is kept.
  if (!Finite(location.LinearVelocity)) location.LinearVelocity = {};
  if (!Finite(location.AngularVelocity)) location.AngularVelocity = {};
  return location;
}

ReplayLocation FromDevice(const DeviceLocation& device) {
  ReplayLocation location;
  const XrPosef pose = Pose(device.Pose);
  // Rejected only when neither valid bit is set. A device with one valid bit keeps just that bit,
  // so Between will not interpolate it.
  if (!IsUsablePose(pose) || (device.Flags & kValid) == 0) return location;
  location.Pose = pose;
  // Every bit other than the valid and tracked bits is dropped.
  location.Flags = device.Flags & (kValid | XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT |
                                   XR_SPACE_LOCATION_POSITION_TRACKED_BIT);
  location.LinearVelocity = Vector(device.LinearVelocity);
  location.AngularVelocity = Vector(device.AngularVelocity);
  if (!Finite(location.LinearVelocity)) location.LinearVelocity = {};
  if (!Finite(location.AngularVelocity)) location.AngularVelocity = {};
  location.Radius = std::isfinite(device.Radius) ? device.Radius : 0.0f;
  return location;
}

// The float overload beside the vector Finite: a NaN or an infinity becomes 0.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Button and touch bits are copied unchanged; each analog value that is not finite becomes 0.
ReplayInputs InputsOf(const TrackingSample& s) {
  ReplayInputs in;
  in.Buttons = s.TouchButtons;
  in.Touches = s.TouchTouches;
  for (int h = 0; h < 2; ++h) {
    in.IndexTrigger[h] = Finite(s.IndexTrigger[h]);
    in.HandTrigger[h] = Finite(s.HandTrigger[h]);
    in.Thumbstick[h] = {Finite(s.Thumbstick[h].x), Finite(s.Thumbstick[h].y)};
  }
  return in;
}

// The seconds of each sample: from the runtime times the capture kept when
// they rise steadily (double precision over hours), else the recording
// clock.
std::vector<double> SampleTimes(const Take& take) {
  const std::size_t count = take.Samples.size();
  std::vector<double> times(count);
  // Runtime times are used only when there is one per sample and each one after the first is
  // finite and strictly above the previous. A single failure makes every sample fall back to the
  // recording clock.
  bool timed = take.Timing.size() == count;
  for (std::size_t i = 1; timed && i < count; ++i)
    timed = std::isfinite(take.Timing[i].RuntimeTime) &&
            take.Timing[i].RuntimeTime > take.Timing[i - 1].RuntimeTime;
  for (std::size_t i = 0; i < count; ++i) {
    // Anchored at the first sample's recording time. For example, Samples[0].Time 10 with runtime
    // times 500.0 and 500.011 gives 10 and 10.011.
    times[i] = timed ? double(take.Samples[0].Time) +
                           (take.Timing[i].RuntimeTime - take.Timing[0].RuntimeTime)
                     : double(take.Samples[i].Time);
    // A time that is not finite repeats the previous one (0 for the first), and a time that drops
    // is raised to the previous one. This keeps frame times non-decreasing, which the binary
    // search in FindReplayPoint needs.
    if (!std::isfinite(times[i])) times[i] = i > 0 ? times[i - 1] : 0.0;
    if (i > 0 && times[i] < times[i - 1]) times[i] = times[i - 1];
  }
  return times;
}

// True only when every bit of bits is set in flags.
bool Has(XrSpaceLocationFlags flags, XrSpaceLocationFlags bits) { return (flags & bits) == bits; }

ReplayLocation Between(const ReplayLocation& a, const ReplayLocation& b, float f) {
  // When an end lacks a full pose, the earlier location is returned as is. This way a device that
  // appears or vanishes jumps instead of being blended with an identity default.
  if (f <= 0.0f || !Has(a.Flags, kValid) || !Has(b.Flags, kValid)) return a;
  ReplayLocation out = a;
  out.Pose = InterpolatePose(a.Pose, b.Pose, f);
  out.LinearVelocity = Lerp(a.LinearVelocity, b.LinearVelocity, f);
  out.AngularVelocity = Lerp(a.AngularVelocity, b.AngularVelocity, f);
  // The radius is blended linearly; the flags stay a's.
  out.Radius = a.Radius + (b.Radius - a.Radius) * f;
  return out;
}

}  // namespace

// Always sets both valid bits, so callers use it only for poses already checked as usable.
XrSpaceLocationFlags FlagsFromStatus(uint32_t status) {
  XrSpaceLocationFlags flags = kValid;
  if (status & ovrStatus_OrientationTracked) flags |= XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT;
  if (status & ovrStatus_PositionTracked) flags |= XR_SPACE_LOCATION_POSITION_TRACKED_BIT;
  return flags;
}

Result<ReplayTake> ReplayTakeFrom(const Take& take) {
  // Refusing an empty take keeps Frames non-empty. FindReplayPoint and TakeTimeFor index the first
  // and last frame without checking.
  if (take.Samples.empty()) return Fail("the take holds no samples");
  ReplayTake replay;
  const std::vector<double> times = SampleTimes(take);
  // The device list is read only when it has exactly one frame per sample. Otherwise gaze and
  // joints stay absent for the whole take.
  const bool devices = FrameCount(take.Devices) == take.Samples.size();
  replay.Frames.resize(take.Samples.size());
  for (std::size_t i = 0; i < take.Samples.size(); ++i) {
    const TrackingSample& s = take.Samples[i];
    ReplayFrame& frame = replay.Frames[i];
    frame.Time = times[i];
    const ovrTrackingState& t = s.TrackingState;
    frame.Devices[int(ReplayDevice::Head)] = FromPoseState(t.HeadPose, t.StatusFlags);
    for (int h = 0; h < 2; ++h)
      frame.Devices[int(HandDevice(h))] = FromPoseState(t.HandPoses[h], t.HandStatusFlags[h]);
    frame.Inputs = InputsOf(s);
    if (!devices) continue;
    for (const DeviceState& state : FrameStates(take.Devices, i)) {
      // A state naming a device past the end of the list is skipped.
      if (state.Device >= take.Devices.Devices.size()) continue;
      const DeviceEntry& entry = take.Devices.Devices[state.Device];
      if (entry.Kind == DeviceKind::Gaze) {
        frame.Devices[int(ReplayDevice::Gaze)] = FromDevice(state.Location);
      } else if (entry.Kind == DeviceKind::HandJoint && (entry.Hand == 0 || entry.Hand == 1) &&
                 entry.Joint >= 0 && entry.Joint < kHandJointCount) {
        // A hand's first joint in a frame reserves a block of kHandJointCount default (invalid)
        // locations at the end of Joints. For example, with two blocks already there, first
        // becomes 2 * kHandJointCount. Joints the frame does not report stay invalid. An offset is
        // kept, not a pointer, because later resizes may move the array.
        int32_t& first = frame.Joints[entry.Hand];
        if (first < 0) {
          first = static_cast<int32_t>(replay.Joints.size());
          replay.Joints.resize(replay.Joints.size() + kHandJointCount);
        }
        replay.Joints[std::size_t(first + entry.Joint)] = FromDevice(state.Location);
      }
    }
  }
  // A device or hand counts as present if any frame has it. A hand counts once a block is
  // reserved, even if none of its joints is valid.
  for (const ReplayFrame& frame : replay.Frames) {
    for (int d = 0; d < int(ReplayDevice::Count); ++d)
      if (Has(frame.Devices[d].Flags, kValid)) replay.HasDevice[d] = true;
    for (int h = 0; h < 2; ++h)
      if (frame.Joints[h] >= 0) replay.HasJoints[h] = true;
  }
  return replay;
}

Result<ReplayTake> LoadReplayTake(const std::string& path) {
  Take take;
  Result<TakeRead> read = ReadTake(path, take);
  if (!read.Ok) return FailureOf(read);
  return ReplayTakeFrom(take);
}

ReplayPoint FindReplayPoint(const ReplayTake& take, double time, std::size_t hint) {
  const std::vector<ReplayFrame>& frames = take.Frames;
  const std::size_t last = frames.size() - 1;
  // The negated test also sends a NaN time to frame 0. After these two returns, the first time is
  // below time and the last is above it, so at least two frames exist and i + 1 is in range.
  if (!(time > frames[0].Time)) return {0, 0.0f};
  if (time >= frames[last].Time) return {last, 0.0f};
  std::size_t i = std::min(hint, last);
  // A step or two from the hint is the common case; else a binary search.
  if (frames[i].Time <= time && i < last && frames[i + 1].Time > time) {
  } else if (i + 1 < last && frames[i + 1].Time <= time && frames[i + 2].Time > time) {
    ++i;
  } else {
    // upper_bound finds the first frame later than time, and the one before it is the last frame
    // at or before time. Among equal times, the last one is chosen. For example, frames at 1.0 and
    // 1.1 with time 1.025 give index 0 and fraction 0.25.
    const auto after = std::upper_bound(frames.begin(), frames.end(), time,
                                        [](double t, const ReplayFrame& f) { return t < f.Time; });
    i = static_cast<std::size_t>(after - frames.begin()) - 1;
  }
  const double span = frames[i + 1].Time - frames[i].Time;
  const float fraction = span > 0.0 ? static_cast<float>((time - frames[i].Time) / span) : 0.0f;
  return {i, fraction};
}

ReplayLocation LocateReplayDevice(const ReplayTake& take, const ReplayPoint& point,
                                  ReplayDevice device) {
  const ReplayFrame& a = take.Frames[point.Index];
  // At fraction zero or on the last frame, the earlier frame's stored location is returned.
  if (point.Fraction <= 0.0f || point.Index + 1 >= take.Frames.size())
    return a.Devices[int(device)];
  const ReplayFrame& b = take.Frames[point.Index + 1];
  return Between(a.Devices[int(device)], b.Devices[int(device)], point.Fraction);
}

bool LocateReplayJoints(const ReplayTake& take, const ReplayPoint& point, int hand,
                        ReplayLocation (&joints)[kHandJointCount]) {
  const ReplayFrame& a = take.Frames[point.Index];
  if (hand < 0 || hand > 1 || a.Joints[hand] < 0) return false;
  const ReplayLocation* from = &take.Joints[std::size_t(a.Joints[hand])];
  const ReplayLocation* to = nullptr;
  // When the next frame has no block for this hand, the earlier joints are copied. Otherwise
  // Between still declines for any joint that lacks a full pose at either end.
  if (point.Fraction > 0.0f && point.Index + 1 < take.Frames.size()) {
    const int32_t next = take.Frames[point.Index + 1].Joints[hand];
    if (next >= 0) to = &take.Joints[std::size_t(next)];
  }
  for (int j = 0; j < kHandJointCount; ++j)
    joints[j] = to != nullptr ? Between(from[j], to[j], point.Fraction) : from[j];
  return true;
}

double TakeTimeFor(const ReplayTake& take, const ReplayClock& clock, double seconds) {
  const double first = take.Frames.front().Time;
  const double duration = take.Frames.back().Time - first;
  // Negative seconds count as 0. When looping, the time wraps within the duration: duration 10,
  // Start 2 and seconds 25 give 27 mod 10 = 7, so first + 7. Without looping it may pass the end,
  // and FindReplayPoint then holds the last frame.
  double into = clock.Start + (seconds > 0.0 ? seconds : 0.0);
  if (clock.Loop && duration > 0.0) into = std::fmod(into, duration);
  return first + into;
}

}  // namespace telvane
