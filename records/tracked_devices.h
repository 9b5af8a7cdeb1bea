// The devices a runtime tracks besides the head, the two controllers, the
// tracked objects and the sensors: body trackers and other posed devices,
// the joints of both hands and the eye gaze. Plain records, read once per
// sample; names are bytes as the runtime gave them, possibly not UTF-8.
#pragma once

#include <cstdint>
#include <type_traits>

#include "records/ovr_records.h"

namespace telvane {

// The most trackers and other devices one sample keeps; a runtime listing
// more has the first ones kept and the rest counted in LeftOut.
inline constexpr uint32_t kMaxTrackedDevices = 16;
inline constexpr int kHandJointCount = 26;
inline constexpr uint32_t kDeviceNameBytes = 64;
inline constexpr uint32_t kDeviceRoleBytes = 32;
inline constexpr uint32_t kDevicePathBytes = 96;

enum class DeviceKind : uint32_t { Tracker = 0, Controller = 1, HandJoint = 2, Gaze = 3 };

// Location flags, as a space's location reports them.
inline constexpr uint32_t kDeviceOrientationValid = 1u << 0;
inline constexpr uint32_t kDevicePositionValid = 1u << 1;
inline constexpr uint32_t kDeviceOrientationTracked = 1u << 2;
inline constexpr uint32_t kDevicePositionTracked = 1u << 3;
inline constexpr uint32_t kDeviceLocated = kDeviceOrientationValid | kDevicePositionValid |
                                           kDeviceOrientationTracked | kDevicePositionTracked;

// Where a device is at one time, its velocities in world axes.
struct DeviceLocation {
  uint32_t Flags;
  ovrPosef Pose;
  ovrVector3f LinearVelocity;
  ovrVector3f AngularVelocity;
  float Radius;  // a hand joint's radius in metres; 0 for other devices
};

struct DeviceReading {
  char Name[kDeviceNameBytes];  // NUL-terminated
  char Role[kDeviceRoleBytes];  // "waist", "left foot", ...; empty when unknown
  char Path[kDevicePathBytes];  // the runtime's path for it; empty when none
  DeviceKind Kind;
  DeviceLocation Location;
};

struct HandReading {
  bool Active;  // the runtime tracks this hand now
  DeviceLocation Joints[kHandJointCount];
};

struct DeviceReadings {
  uint32_t Count;    // entries of Devices in use
  uint32_t LeftOut;  // devices the runtime listed beyond kMaxTrackedDevices
  DeviceReading Devices[kMaxTrackedDevices];
  bool HasHands;         // the runtime offers hand joints
  HandReading Hands[2];  // 0 left, 1 right
  bool HasGaze;          // the runtime offers the eye gaze
  DeviceLocation Gaze;
  // What the runtime does not offer, for the window ("hand tracking
  // (XR_EXT_hand_tracking)"); empty when it offers everything or when the
  // link has nothing to say.
  char Unavailable[256];
};

static_assert(std::is_trivially_copyable_v<DeviceReadings>);

}  // namespace telvane
