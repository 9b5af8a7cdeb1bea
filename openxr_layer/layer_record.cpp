/*
 * Turns record mode's frames into an ordinary take. StartLayerRecording refuses a path that
 * already exists, fills the take's info from the runtime's name and starts a take writer.
 * AppendRecordedFrame runs each RecordedFrame through SampleFromFrame, which yields a
 * TrackingSample and the device readings, and appends both. FinishLayerRecording completes the
 * file and waits for the writer. OpenXR poses and location flags are mapped into the ovr records
 * the take holds, keeping only the parts the flags mark valid.
 */
#include "openxr_layer/layer_record.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "records/ovr_records.h"

namespace telvane {

namespace {

ovrVector3f Vector(const XrVector3f& v) { return {v.x, v.y, v.z}; }

ovrPosef Pose(const XrPosef& p) {
  return {{p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w}, Vector(p.position)};
}

// True only when every bit of bits is set, so a mask of two bits needs both.
bool Has(XrSpaceLocationFlags flags, XrSpaceLocationFlags bits) { return (flags & bits) == bits; }

// As the OpenXR link keeps a location: the parts not valid stay zero, the
// status says what is tracked.
ovrPoseStatef PoseState(const ReplayLocation& l, double seconds, uint32_t& status) {
  ovrPoseStatef state{};
  status = 0;
  const ovrPosef pose = Pose(l.Pose);
  // Orientation and position are copied independently: with only orientation valid, the position
  // stays zero and no position status is set.
  if (Has(l.Flags, XR_SPACE_LOCATION_ORIENTATION_VALID_BIT)) {
    state.ThePose.Orientation = pose.Orientation;
    if (Has(l.Flags, XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT))
      status |= ovrStatus_OrientationTracked;
  }
  if (Has(l.Flags, XR_SPACE_LOCATION_POSITION_VALID_BIT)) {
    state.ThePose.Position = pose.Position;
    if (Has(l.Flags, XR_SPACE_LOCATION_POSITION_TRACKED_BIT)) status |= ovrStatus_PositionTracked;
  }
  // Velocities are copied whenever any flag is set, not only when a tracked bit is.
  if (l.Flags != 0) {
    state.LinearVelocity = Vector(l.LinearVelocity);
    state.AngularVelocity = Vector(l.AngularVelocity);
  }
  state.TimeInSeconds = seconds;
  return state;
}

// Flags are kept as given; with no flags the pose, velocities and radius stay all zero, not the
// identity pose.
DeviceLocation Location(const ReplayLocation& l) {
  DeviceLocation d{};
  d.Flags = static_cast<uint32_t>(l.Flags);
  if (l.Flags != 0) {
    d.Pose = Pose(l.Pose);
    d.LinearVelocity = Vector(l.LinearVelocity);
    d.AngularVelocity = Vector(l.AngularVelocity);
    d.Radius = l.Radius;
  }
  return d;
}

}  // namespace

Result<std::unique_ptr<LayerRecording>> StartLayerRecording(const std::string& path,
                                                            const std::string& runtimeName) {
  std::error_code error;
  // symlink_status also finds a dangling link at path; a status that cannot be read counts as
  // absent.
  if (std::filesystem::exists(std::filesystem::symlink_status(path, error)))
    return Fail(path + ": the file exists");
  TakeInfo info;
  info.ProgramVersion = "XR_APILAYER_TELVANE_replay";
  info.RuntimeLink = "OpenXR application";
  info.RuntimeVersion = runtimeName;
  // snprintf with "%s" cuts the text to the field's size and always ends it with a terminator.
  std::snprintf(info.HmdDesc.ProductName, sizeof info.HmdDesc.ProductName, "%s",
                "OpenXR application");
  std::snprintf(info.HmdDesc.Manufacturer, sizeof info.HmdDesc.Manufacturer, "%s",
                runtimeName.c_str());
  auto recording = std::make_unique<LayerRecording>();
  recording->Writer = StartTakeWriter({{}, path}, info, std::chrono::system_clock::now());
  const TakeWriterStatus status = TakeStatus(*recording->Writer);
  // A writer that could not keep the file fails the start with its reason, and the new recording
  // is dropped.
  if (status.State == TakeWriterState::NotKept) return Fail(status.Reason);
  return recording;
}

TrackingSample SampleFromFrame(const RecordedFrame& frame, DeviceReadings& readings) {
  TrackingSample s{};
  // Time holds seconds on the application's clock, narrowed to float; the pose states below use
  // the runtime's clock.
  s.Time = static_cast<float>(frame.Seconds);
  const ReplayInputs& in = frame.Inputs;
  s.TouchButtons = in.Buttons;
  s.TouchTouches = in.Touches;
  for (int h = 0; h < 2; ++h) {
    const ovrVector2f stick{in.Thumbstick[h].x, in.Thumbstick[h].y};
    // The deadzone and raw variants all get the same value, because only what the application was
    // given is known.
    s.Thumbstick[h] = s.ThumbstickNoDeadzone[h] = s.ThumbstickRaw[h] = stick;
    s.IndexTrigger[h] = s.IndexTriggerNoDeadzone[h] = s.IndexTriggerRaw[h] = in.IndexTrigger[h];
    s.HandTrigger[h] = s.HandTriggerNoDeadzone[h] = s.HandTriggerRaw[h] = in.HandTrigger[h];
  }
  ovrTrackingState& t = s.TrackingState;
  t.HeadPose = PoseState(frame.Devices[int(ReplayDevice::Head)], frame.RuntimeTime, t.StatusFlags);
  for (int h = 0; h < 2; ++h)
    t.HandPoses[h] =
        PoseState(frame.Devices[int(HandDevice(h))], frame.RuntimeTime, t.HandStatusFlags[h]);
  // The origin is the identity pose: w of 1 with the rest zeroed by s{}.
  t.CalibratedOrigin.Orientation.w = 1.0f;

  // Cleared each frame, so a hand without joints keeps Active false and zeroed joints, and HasGaze
  // stays false unless set below.
  std::memset(&readings, 0, sizeof readings);
  for (int h = 0; h < 2; ++h) {
    readings.Hands[h].Active = frame.Hands[h];
    if (!frame.Hands[h]) continue;
    readings.HasHands = true;
    for (int j = 0; j < kHandJointCount; ++j)
      readings.Hands[h].Joints[j] = Location(frame.Joints[h][j]);
  }
  const ReplayLocation& gaze = frame.Devices[int(ReplayDevice::Gaze)];
  if (gaze.Flags != 0) {
    readings.HasGaze = true;
    readings.Gaze = Location(gaze);
  }
  return s;
}

void AppendRecordedFrame(LayerRecording& recording, const RecordedFrame& frame) {
  DeviceReadings readings;
  const TrackingSample sample = SampleFromFrame(frame, readings);
  // The device track holds one frame's states at a time, so the previous frame's are dropped
  // before this one's are added.
  recording.Devices.States.clear();
  recording.Devices.Ends.clear();
  AppendDeviceFrame(recording.Devices, readings);
  SampleTiming timing{};
  timing.RuntimeTime = frame.RuntimeTime;
  AppendToTake(*recording.Writer, sample, timing, recording.Devices, 0);
  ++recording.Samples;
}

void FinishLayerRecording(LayerRecording& recording) {
  // A recording with no writer has nothing to finish; WaitForTake follows FinishTake so the file
  // is complete when this returns.
  if (!recording.Writer) return;
  FinishTake(*recording.Writer);
  WaitForTake(*recording.Writer);
}

}  // namespace telvane
