/*
 * Builds the OutputFrame of one sample. FrameFromSample puts the head, both hands and the sensors
 * into fixed device slots and copies the buttons and axes. When readings are given, it also adds
 * the listed trackers, hand joints and gaze. AddDeviceStates adds the same kinds from a take's
 * kept states instead. Every add stops quietly once its fixed array is full, and text is cut to
 * its field with a terminating NUL.
 */
#include "output/output_frame.h"

#include <chrono>
#include <cstring>

namespace telvane {

namespace {

void AddDevice(OutputFrame& frame, OutputDeviceKind kind, uint32_t index, const ovrPosef& pose,
               uint32_t flags) {
  // A full frame drops the device without a trace.
  if (frame.DeviceCount >= kMaxOutputDevices) return;
  OutputDevice& device = frame.Devices[frame.DeviceCount++];
  device.Kind = kind;
  device.Index = index;
  device.Pose = pose;
  device.Flags = flags;
}

void AddPoseState(OutputFrame& frame, OutputDeviceKind kind, const ovrPoseStatef& state,
                  uint32_t flags) {
  AddDevice(frame, kind, 0, state.ThePose, flags);
  frame.Devices[frame.DeviceCount - 1].LinearVelocity = state.LinearVelocity;
  frame.Devices[frame.DeviceCount - 1].AngularVelocity = state.AngularVelocity;
}

// Copies NUL-terminated text into a field, cut to fit.
template <std::size_t N>
void CopyText(char (&to)[N], const char* from, std::size_t limit) {
  std::size_t length = 0;
  while (length < limit && length + 1 < N && from[length] != '\0') ++length;
  std::memcpy(to, from, length);
  to[length] = '\0';
}

void AddListed(OutputFrame& frame, const char* name, std::size_t nameLimit, const char* role,
               std::size_t roleLimit, const char* path, std::size_t pathLimit, DeviceKind kind,
               const DeviceLocation& location) {
  if (frame.ListedCount >= kMaxTrackedDevices) return;
  OutputListedDevice& listed = frame.Listed[frame.ListedCount++];
  // Serial prefers the path and falls back to the name when the path is empty; with pathLimit 0,
  // path[0] is never read.
  if (pathLimit > 0 && path[0] != '\0') {
    CopyText(listed.Serial, path, pathLimit);
  } else {
    CopyText(listed.Serial, name, nameLimit);
  }
  CopyText(listed.Role, role, roleLimit);
  listed.Kind = kind;
  listed.Location = location;
}

}  // namespace

OutputFrame FrameFromSample(const TrackingSample& sample, const DeviceReadings* devices) {
  OutputFrame frame;
  frame.Time = sample.Time;
  const ovrTrackingState& tracking = sample.TrackingState;
  AddPoseState(frame, OutputDeviceKind::Head, tracking.HeadPose, tracking.StatusFlags);
  AddPoseState(frame, OutputDeviceKind::LeftHand, tracking.HandPoses[0],
               tracking.HandStatusFlags[0]);
  AddPoseState(frame, OutputDeviceKind::RightHand, tracking.HandPoses[1],
               tracking.HandStatusFlags[1]);
  // Clamped to kMaxStoredTrackers, which with the head and hands fills kMaxOutputDevices exactly;
  // sensors are numbered from 0.
  const uint32_t sensors =
      sample.TrackerCount < kMaxStoredTrackers ? sample.TrackerCount : kMaxStoredTrackers;
  for (uint32_t i = 0; i < sensors; ++i) {
    AddDevice(frame, OutputDeviceKind::Sensor, i, sample.TrackerPoses[i].Pose,
              sample.TrackerPoses[i].TrackerFlags);
  }
  frame.RemoteButtons = sample.RemoteButtons;
  frame.TouchButtons = sample.TouchButtons;
  frame.TouchTouches = sample.TouchTouches;
  for (int hand = 0; hand < 2; ++hand) {
    frame.Thumbstick[hand] = sample.Thumbstick[hand];
    frame.IndexTrigger[hand] = sample.IndexTrigger[hand];
    frame.HandTrigger[hand] = sample.HandTrigger[hand];
  }
  // Without readings, the listed devices, joints and gaze keep their defaults: counts zero and
  // flags false.
  if (devices == nullptr) return frame;
  const uint32_t count = devices->Count < kMaxTrackedDevices ? devices->Count : kMaxTrackedDevices;
  for (uint32_t i = 0; i < count; ++i) {
    const DeviceReading& device = devices->Devices[i];
    AddListed(frame, device.Name, sizeof device.Name, device.Role, sizeof device.Role, device.Path,
              sizeof device.Path, device.Kind, device.Location);
  }
  frame.HasHands = devices->HasHands;
  // Joints and HandActive are copied only when the readings have hands, each hand on its own, so
  // one hand can be inactive while the other is tracked.
  for (int hand = 0; hand < 2 && devices->HasHands; ++hand) {
    frame.HandActive[hand] = devices->Hands[hand].Active;
    std::memcpy(frame.Joints[hand], devices->Hands[hand].Joints, sizeof frame.Joints[hand]);
  }
  frame.HasGaze = devices->HasGaze;
  if (devices->HasGaze) frame.Gaze = devices->Gaze;
  return frame;
}

void AddDeviceStates(OutputFrame& frame, const DeviceTrack& track,
                     std::span<const DeviceState> states) {
  for (const DeviceState& state : states) {
    // A state naming a device past the track's list is skipped rather than read out of range.
    if (state.Device >= track.Devices.size()) continue;
    const DeviceEntry& entry = track.Devices[state.Device];
    switch (entry.Kind) {
      case DeviceKind::Tracker:
      case DeviceKind::Controller:
        AddListed(frame, entry.Name.c_str(), entry.Name.size(), entry.Role.c_str(),
                  entry.Role.size(), entry.Path.c_str(), entry.Path.size(), entry.Kind,
                  state.Location);
        break;
      case DeviceKind::HandJoint:
        // Hand must be 0 or 1 and Joint below kHandJointCount, since both index Joints; any other
        // value drops the state.
        if (entry.Hand < 0 || entry.Hand > 1 || entry.Joint < 0 || entry.Joint >= kHandJointCount)
          break;
        frame.HasHands = true;
        // A hand whose joints the take keeps was tracked at that sample.
        frame.HandActive[entry.Hand] = true;
        frame.Joints[entry.Hand][entry.Joint] = state.Location;
        break;
      case DeviceKind::Gaze:
        frame.HasGaze = true;
        frame.Gaze = state.Location;
        break;
    }
  }
}

// Counts from the steady clock's own epoch, so only the difference of two calls means anything, as
// in the HandedOverAt latency.
int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace telvane
