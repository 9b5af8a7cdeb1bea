/*
 * Maps each tracked device to its display name, its machine key and its pose and tracking state in
 * a sample. Head and hands take their status bits from the tracking state, while a sensor's bits
 * are built from its tracker flags.
 */
#include "quality/tracked_device.h"

namespace telvane {

const char* TrackedDeviceName(TrackedDevice device) {
  // Both tables are indexed by the enum's value, so their order must follow the enum.
  static const char* const kNames[kTrackedDeviceCount] = {
      "Head", "Left hand", "Right hand", "Sensor 0", "Sensor 1", "Sensor 2", "Sensor 3"};
  return kNames[static_cast<int>(device)];
}

const char* TrackedDeviceKey(TrackedDevice device) {
  static const char* const kKeys[kTrackedDeviceCount] = {
      "head", "left_hand", "right_hand", "sensor_0", "sensor_1", "sensor_2", "sensor_3"};
  return kKeys[static_cast<int>(device)];
}

DevicePose PoseOfDevice(const TrackingSample& sample, TrackedDevice device) {
  DevicePose result;
  const ovrTrackingState& state = sample.TrackingState;
  uint32_t status = 0;
  switch (device) {
    case TrackedDevice::Head:
      result.Present = true;
      result.Pose = state.HeadPose.ThePose;
      status = state.StatusFlags;
      break;
    case TrackedDevice::LeftHand:
    case TrackedDevice::RightHand: {
      // 0 is left and 1 right, as in HandPoses and HandStatusFlags.
      const int hand = device == TrackedDevice::LeftHand ? 0 : 1;
      result.Present = true;
      result.Pose = state.HandPoses[hand].ThePose;
      status = state.HandStatusFlags[hand];
      break;
    }
    default: {
      // The sensor's slot is its offset from Sensor0: Sensor2 (5) less Sensor0 (3) gives slot 2.
      const auto sensor = static_cast<uint32_t>(static_cast<int>(device) -
                                                static_cast<int>(TrackedDevice::Sensor0));
      result.Present = sensor < sample.TrackerCount && sensor < kMaxStoredTrackers;
      // An absent sensor returns with a zero pose and neither kind of tracking.
      if (!result.Present) return result;
      const ovrTrackerPose& tracker = sample.TrackerPoses[sensor];
      result.Pose = tracker.Pose;
      const uint32_t both = ovrTracker_Connected | ovrTracker_PoseTracked;
      // A sensor counts as tracked in both position and orientation only when it is connected and
      // its pose is tracked; otherwise status stays 0.
      if ((tracker.TrackerFlags & both) == both) {
        status = ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
      }
      break;
    }
  }
  result.PositionTracked = (status & ovrStatus_PositionTracked) != 0;
  result.OrientationTracked = (status & ovrStatus_OrientationTracked) != 0;
  return result;
}

}  // namespace telvane
