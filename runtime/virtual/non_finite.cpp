/*
 * Overwrites a fixed handful of fields in pose, tracking, input, tracker and point records with
 * NaN or infinity of mixed signs, and leaves every other field as it was. Each overload returns at
 * once for NonFiniteKind::None. The tracking-state overload first reuses the pose overload for the
 * head pose and then sets its own fields. Bad produces the value; its flag makes an infinity
 * negative and only flips the sign bit of a NaN.
 */
#include "runtime/virtual/non_finite.h"

#include <limits>

namespace telvane {

namespace {

float Bad(NonFiniteKind kind, bool negative) {
  const float value = kind == NonFiniteKind::NaN ? std::numeric_limits<float>::quiet_NaN()
                                                 : std::numeric_limits<float>::infinity();
  return negative ? -value : value;
}

}  // namespace

void InjectNonFinite(NonFiniteKind kind, ovrPoseStatef& pose) {
  if (kind == NonFiniteKind::None) return;
  pose.ThePose.Position.x = Bad(kind, false);
  pose.ThePose.Orientation.y = Bad(kind, true);
  pose.LinearVelocity.z = Bad(kind, false);
  pose.AngularAcceleration.x = Bad(kind, true);
}

void InjectNonFinite(NonFiniteKind kind, ovrTrackingState& state) {
  if (kind == NonFiniteKind::None) return;
  InjectNonFinite(kind, state.HeadPose);
  // Added to the head orientation's y, which the pose overload has already set.
  state.HeadPose.ThePose.Orientation.w = Bad(kind, false);
  state.HandPoses[0].ThePose.Position.y = Bad(kind, true);
  state.HandPoses[1].ThePose.Orientation.x = Bad(kind, false);
  state.HandPoses[1].ThePose.Position.z = Bad(kind, false);
}

void InjectNonFinite(NonFiniteKind kind, ovrInputState& input) {
  if (kind == NonFiniteKind::None) return;
  input.IndexTrigger[0] = Bad(kind, false);
  input.HandTriggerNoDeadzone[1] = Bad(kind, true);
  input.IndexTriggerRaw[1] = Bad(kind, false);
  input.Thumbstick[1].x = Bad(kind, true);
  input.ThumbstickNoDeadzone[0].y = Bad(kind, false);
  input.ThumbstickRaw[0].x = Bad(kind, false);
}

void InjectNonFinite(NonFiniteKind kind, ovrTrackerDesc& desc) {
  if (kind == NonFiniteKind::None) return;
  desc.FrustumHFovInRadians = Bad(kind, false);
  desc.FrustumFarZInMeters = Bad(kind, false);
}

void InjectNonFinite(NonFiniteKind kind, ovrTrackerPose& pose) {
  if (kind == NonFiniteKind::None) return;
  pose.Pose.Position.x = Bad(kind, true);
  pose.LeveledPose.Orientation.y = Bad(kind, false);
}

void InjectNonFinite(NonFiniteKind kind, std::vector<ovrVector3f>& points) {
  if (kind == NonFiniteKind::None || points.empty()) return;
  // The middle index is size / 2, so a single-point list has both x and z of that point set,
  // because index 0 is also back().
  points[points.size() / 2].x = Bad(kind, false);
  points.back().z = Bad(kind, true);
}

}  // namespace telvane
