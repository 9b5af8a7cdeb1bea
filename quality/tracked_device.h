// The tracked devices a take describes, and each one's pose and tracking
// state in a sample: head, left hand, right hand and the sensors.
#pragma once

#include <cstdint>

#include "capture/tracking_sample.h"

namespace telvane {

enum class TrackedDevice : uint8_t {
  Head = 0,
  LeftHand = 1,
  RightHand = 2,
  Sensor0 = 3,
  Sensor1 = 4,
  Sensor2 = 5,
  Sensor3 = 6,
};

inline constexpr int kTrackedDeviceCount = 7;

// "Head", "Left hand", "Right hand", "Sensor 0" ... "Sensor 3".
const char* TrackedDeviceName(TrackedDevice device);
// "head", "left_hand", "right_hand", "sensor_0" ...: keys for machine output.
const char* TrackedDeviceKey(TrackedDevice device);

struct DevicePose {
  bool Present = false;  // a sensor behind TrackerCount is absent
  bool PositionTracked = false;
  bool OrientationTracked = false;
  ovrPosef Pose{};
};

// Head and hands from their status flags; a sensor is tracked in both when it
// is connected and its pose is tracked.
DevicePose PoseOfDevice(const TrackingSample& sample, TrackedDevice device);

}  // namespace telvane
