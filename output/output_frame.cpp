#include "output/output_frame.h"

#include <chrono>

namespace telvane {

namespace {

void AddDevice(OutputFrame& frame, OutputDeviceKind kind, uint32_t index, const ovrPosef& pose,
               uint32_t flags) {
  if (frame.DeviceCount >= kMaxOutputDevices) return;
  OutputDevice& device = frame.Devices[frame.DeviceCount++];
  device.Kind = kind;
  device.Index = index;
  device.Pose = pose;
  device.Flags = flags;
}

}  // namespace

OutputFrame FrameFromSample(const TrackingSample& sample) {
  OutputFrame frame;
  frame.Time = sample.Time;
  const ovrTrackingState& tracking = sample.TrackingState;
  AddDevice(frame, OutputDeviceKind::Head, 0, tracking.HeadPose.ThePose, tracking.StatusFlags);
  AddDevice(frame, OutputDeviceKind::LeftHand, 0, tracking.HandPoses[0].ThePose,
            tracking.HandStatusFlags[0]);
  AddDevice(frame, OutputDeviceKind::RightHand, 0, tracking.HandPoses[1].ThePose,
            tracking.HandStatusFlags[1]);
  const uint32_t trackers =
      sample.TrackerCount < kMaxStoredTrackers ? sample.TrackerCount : kMaxStoredTrackers;
  for (uint32_t i = 0; i < trackers; ++i) {
    AddDevice(frame, OutputDeviceKind::Tracker, i, sample.TrackerPoses[i].Pose,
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
  return frame;
}

int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace telvane
