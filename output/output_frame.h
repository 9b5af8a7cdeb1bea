// What leaves the program for one sample: the pose of every tracked device
// and the controllers' buttons and axes, in the runtime's right-handed metres.
// A plain record the capture side fills and the output thread sends.
#pragma once

#include <cstdint>
#include <span>

#include "capture/device_track.h"
#include "capture/tracking_sample.h"
#include "records/ovr_records.h"
#include "records/tracked_devices.h"

namespace telvane {

// Sensor: one of the room's sensors (the sample's TrackerPoses), which
// stands in the room and is no body tracker.
enum class OutputDeviceKind : uint32_t { Head, LeftHand, RightHand, Sensor };

struct OutputDevice {
  OutputDeviceKind Kind = OutputDeviceKind::Head;
  uint32_t Index = 0;  // the sensor's number; 0 for the others
  ovrPosef Pose{};
  uint32_t Flags = 0;  // the runtime's status flags (ovrStatus_*, ovrTracker_*)
  // World axes; zero for the sensors.
  ovrVector3f LinearVelocity{};
  ovrVector3f AngularVelocity{};
};

// Head, both hands and the sample's sensors.
inline constexpr uint32_t kMaxOutputDevices = 3 + kMaxStoredTrackers;

// A device of the runtime's device list (a body tracker, or another posed
// device): Serial names it the same way in every sample.
struct OutputListedDevice {
  char Serial[kDevicePathBytes] = {};  // its path, or its name when it has none
  char Role[kDeviceRoleBytes] = {};
  DeviceKind Kind = DeviceKind::Tracker;
  DeviceLocation Location{};
};

struct OutputFrame {
  double Time = 0.0;  // seconds on the recording clock
  uint32_t DeviceCount = 0;
  OutputDevice Devices[kMaxOutputDevices];
  uint32_t RemoteButtons = 0;
  uint32_t TouchButtons = 0;
  uint32_t TouchTouches = 0;
  ovrVector2f Thumbstick[2]{};  // 0 left, 1 right
  float IndexTrigger[2]{};
  float HandTrigger[2]{};
  // The trackers and other listed devices, the hand joints and the gaze.
  uint32_t ListedCount = 0;
  OutputListedDevice Listed[kMaxTrackedDevices];
  bool HasHands = false;    // the sample knows the hand joints
  bool HandActive[2] = {};  // 0 left, 1 right
  DeviceLocation Joints[2][kHandJointCount]{};
  bool HasGaze = false;
  DeviceLocation Gaze{};
  // Monotonic nanoseconds when the sample was handed over; the output
  // thread measures its latency from here.
  int64_t HandedOverAt = 0;
};

// The head, both hands and the sample's sensors, with its inputs, and the
// trackers, joints and gaze of devices when given.
OutputFrame FrameFromSample(const TrackingSample& sample, const DeviceReadings* devices = nullptr);

// Adds the states a take keeps for one sample (see FrameStates) to frame.
void AddDeviceStates(OutputFrame& frame, const DeviceTrack& track,
                     std::span<const DeviceState> states);

// Monotonic nanoseconds (the steady clock).
int64_t SteadyNanoseconds();

}  // namespace telvane
