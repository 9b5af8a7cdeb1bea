// What leaves the program for one sample: the pose of every tracked device
// and the controllers' buttons and axes, in the runtime's right-handed metres.
// A plain record the capture side fills and the output thread sends.
#pragma once

#include <cstdint>

#include "capture/tracking_sample.h"
#include "records/ovr_records.h"

namespace telvane {

enum class OutputDeviceKind : uint32_t { Head, LeftHand, RightHand, Tracker };

struct OutputDevice {
  OutputDeviceKind Kind = OutputDeviceKind::Head;
  uint32_t Index = 0;  // the tracker's number; 0 for the others
  ovrPosef Pose{};
  uint32_t Flags = 0;  // the runtime's status flags (ovrStatus_*, ovrTracker_*)
};

// Head, both hands and up to five trackers.
inline constexpr uint32_t kMaxOutputDevices = 8;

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
  // Monotonic nanoseconds when the sample was handed over; the output
  // thread measures its latency from here.
  int64_t HandedOverAt = 0;
};

// The head, both hands and the sample's trackers, with its inputs.
OutputFrame FrameFromSample(const TrackingSample& sample);

// Monotonic nanoseconds (the steady clock).
int64_t SteadyNanoseconds();

}  // namespace telvane
