// A take as the layer replays it: for each sample, the head, both
// controllers' grip poses and inputs, both hands' joints and the gaze, in the
// take's tracking space, with their location flags as OpenXR gives them.
#pragma once

#include <openxr/openxr.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "openxr_layer/pose_math.h"
#include "records/tracked_devices.h"
#include "takes/take_file.h"
#include "text/result.h"

namespace telvane {

struct ReplayLocation {
  XrPosef Pose = kIdentityPose;
  XrSpaceLocationFlags Flags = 0;               // the valid and tracked bits
  XrVector3f LinearVelocity{0.0f, 0.0f, 0.0f};  // world axes
  XrVector3f AngularVelocity{0.0f, 0.0f, 0.0f};
  float Radius = 0.0f;  // a hand joint's
};

struct ReplayInputs {
  uint32_t Buttons = 0;  // ovrButton_* bits
  uint32_t Touches = 0;  // ovrTouch_* bits
  float IndexTrigger[2] = {0.0f, 0.0f};
  float HandTrigger[2] = {0.0f, 0.0f};
  XrVector2f Thumbstick[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
};

enum class ReplayDevice : int { Head, LeftHand, RightHand, Gaze, Count };

struct ReplayFrame {
  double Time = 0.0;  // seconds on the take's clock
  ReplayLocation Devices[static_cast<int>(ReplayDevice::Count)];
  ReplayInputs Inputs;
  int32_t Joints[2] = {-1, -1};  // first of kHandJointCount in ReplayTake::Joints; -1: inactive
};

struct ReplayTake {
  std::vector<ReplayFrame> Frames;  // at least one, times never decreasing
  std::vector<ReplayLocation> Joints;
  bool HasDevice[static_cast<int>(ReplayDevice::Count)] = {};
  bool HasJoints[2] = {false, false};
};

inline ReplayDevice HandDevice(int hand) {
  return hand == 0 ? ReplayDevice::LeftHand : ReplayDevice::RightHand;
}

// The take's frames, or why it cannot be replayed (no samples).
Result<ReplayTake> ReplayTakeFrom(const Take& take);

// Reads the take at path (read-only) for replay.
Result<ReplayTake> LoadReplayTake(const std::string& path);

// Where a time falls: the frame at or before it and the way to the next.
struct ReplayPoint {
  std::size_t Index = 0;
  float Fraction = 0.0f;
};

// hint: a frame index to search from (the last answer), as times mostly
// move forward.
ReplayPoint FindReplayPoint(const ReplayTake& take, double time, std::size_t hint = 0);

// A device between two frames: poses and velocities interpolated when both
// frames hold it, else the earlier frame's; the flags are the earlier frame's.
ReplayLocation LocateReplayDevice(const ReplayTake& take, const ReplayPoint& point,
                                  ReplayDevice device);

// A hand's joints, interpolated the same way; false when the hand is not
// tracked at the earlier frame.
bool LocateReplayJoints(const ReplayTake& take, const ReplayPoint& point, int hand,
                        ReplayLocation (&joints)[kHandJointCount]);

// Inputs hold from one sample to the next.
inline const ReplayInputs& ReplayInputsAt(const ReplayTake& take, const ReplayPoint& point) {
  return take.Frames[point.Index].Inputs;
}

struct ReplayClock {
  double Start = 0.0;  // seconds into the take at the application's time zero
  bool Loop = false;
};

// The take's time for the application's seconds since its time zero.
double TakeTimeFor(const ReplayTake& take, const ReplayClock& clock, double seconds);

// Location flags from the runtime's status bits for a pose that is valid.
XrSpaceLocationFlags FlagsFromStatus(uint32_t status);

}  // namespace telvane
