/*
 * Makes up the motion of the virtual headset's extra devices as functions of time: body trackers,
 * finger curls, a hand-joint skeleton placed on a hand pose, and eye gaze. With moving false every
 * function uses time 0, so the devices hold one fixed pose. Body trackers follow the head from
 * HeadPoseAt and turn with its heading; others stay put or circle the play region's centre.
 * Tracker velocities come from central differences a millisecond either side, while hand joints
 * and gaze copy the velocities of the pose they hang on.
 */
#include "runtime/virtual/body_model.h"

#include <cmath>

#include "math/vector_math.h"
#include "records/hand_joints.h"

namespace telvane {

namespace {

// The step of the central differences that give the extra devices' velocities.
constexpr double kStep = 1e-3;

ovrVector3f Vector(double x, double y, double z) {
  return ovrVector3f{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

ovrVector3f Minus(const ovrVector3f& a, const ovrVector3f& b) {
  return ovrVector3f{a.x - b.x, a.y - b.y, a.z - b.z};
}

// A turn about the vertical axis: yaw pi gives {0, 1, 0, 0}, a half turn.
ovrQuatf YawQuat(double yaw) {
  return ovrQuatf{0.0f, static_cast<float>(std::sin(yaw / 2)), 0.0f,
                  static_cast<float>(std::cos(yaw / 2))};
}

ovrQuatf PitchQuat(double pitch) {
  return ovrQuatf{static_cast<float>(std::sin(pitch / 2)), 0.0f, 0.0f,
                  static_cast<float>(std::cos(pitch / 2))};
}

// The head's yaw from its orientation: the heading of its forward axis.
double YawOf(const ovrQuatf& q) {
  // Looking along -z gives yaw 0; looking along -x gives atan2(1, 0) = pi/2, the same angle
  // YawQuat(pi/2) turns -z into, so YawOf undoes YawQuat.
  const ovrVector3f forward = RotateVector(q, ovrVector3f{0.0f, 0.0f, -1.0f});
  return std::atan2(-static_cast<double>(forward.x), -static_cast<double>(forward.z));
}

ovrPosef TrackerPoseAt(const PlayRegion& region, const VirtualTracker& tracker, double seconds,
                       bool moving) {
  // Time is frozen at 0 when not moving, which also makes the velocity samples equal.
  const double t = moving ? seconds : 0.0;
  ovrPosef pose{};
  switch (tracker.Motion) {
    // Follows the head's position and heading; Offset is turned by that heading, so a tracker 0.2
    // m to the right stays on the head's right as it turns.
    case TrackerMotion::Body: {
      const ovrPoseStatef head = HeadPoseAt(region, t, moving);
      const double yaw = YawOf(head.ThePose.Orientation);
      // A small sway of the body part with the walk.
      const double sway = 0.03 * std::sin(2.1 * t + tracker.Offset.x * 3.0);
      // The sway's phase depends on Offset.x, so trackers on different sides sway out of step.
      const ovrQuatf turn = YawQuat(yaw + 0.5 * sway);
      const ovrVector3f offset = Vector(tracker.Offset.x, tracker.Offset.y + sway,
                                        tracker.Offset.z + sway * tracker.Offset.y);
      const ovrVector3f floorHead{head.ThePose.Position.x, head.ThePose.Position.y,
                                  head.ThePose.Position.z};
      pose.Orientation = turn;
      pose.Position = Add(floorHead, RotateVector(turn, offset));
      break;
    }
    case TrackerMotion::Still:
      pose.Orientation = ovrQuatf{0.0f, 0.0f, 0.0f, 1.0f};
      pose.Position = tracker.Offset;
      break;
    // Circles the region's centre at 0.5 rad/s, about 12.6 s a lap, with radius and starting angle
    // taken from Offset's horizontal part: Offset (1, y, 0) starts 1 m along +x from the centre.
    case TrackerMotion::Orbit: {
      const double radius = std::hypot(tracker.Offset.x, tracker.Offset.z);
      const double angle = std::atan2(tracker.Offset.z, tracker.Offset.x) + 0.5 * t;
      pose.Orientation = YawQuat(-angle);
      pose.Position = Vector(region.CentreX + radius * std::cos(angle), tracker.Offset.y,
                             region.CentreZ + radius * std::sin(angle));
      break;
    }
  }
  return pose;
}

// Angular velocity in world axes from two orientations kStep * 2 apart.
ovrVector3f AngularVelocity(const ovrQuatf& before, const ovrQuatf& after) {
  // The conjugate is the inverse for a unit quaternion, giving the turn from before to after.
  const ovrQuatf inverse{-before.x, -before.y, -before.z, before.w};
  ovrQuatf delta = Multiply(after, inverse);
  // Flipping to w >= 0 keeps the shorter of the two equal rotations, so the velocity does not
  // point the long way round.
  if (delta.w < 0.0f) delta = ovrQuatf{-delta.x, -delta.y, -delta.z, -delta.w};
  // For a small turn the vector part is about axis times half the angle; times 2 gives the angle,
  // divided over the 2 ms between samples, a factor of 1000 in all.
  return Scale(ovrVector3f{delta.x, delta.y, delta.z}, static_cast<float>(2.0 / (2.0 * kStep)));
}

}  // namespace

DeviceLocation TrackerLocationAt(const PlayRegion& region, const VirtualTracker& tracker,
                                 double seconds, bool moving) {
  DeviceLocation location{};
  location.Flags = kDeviceLocated;
  location.Pose = TrackerPoseAt(region, tracker, seconds, moving);
  // Without motion both velocities stay zero from the value-initialised location.
  if (moving) {
    const ovrPosef before = TrackerPoseAt(region, tracker, seconds - kStep, moving);
    const ovrPosef after = TrackerPoseAt(region, tracker, seconds + kStep, moving);
    // Central difference: the position change over 2 ms, divided by 0.002 s.
    location.LinearVelocity =
        Scale(Minus(after.Position, before.Position), static_cast<float>(1.0 / (2.0 * kStep)));
    location.AngularVelocity = AngularVelocity(before.Orientation, after.Orientation);
  }
  return location;
}

// Each curl stays between 0 and 1 with a period of about 4.5 s; each finger lags 0.45 rad behind
// the previous one, and the right hand runs 1.3 rad ahead of the left.
void FingerCurlsAt(int hand, double seconds, bool moving, double curls[5]) {
  const double t = moving ? seconds : 0.0;
  const double phase = hand == 0 ? 0.0 : 1.3;
  for (int finger = 0; finger < 5; ++finger) {
    // Every finger curls and opens in turn, a grip every few seconds.
    curls[finger] = 0.5 + 0.5 * std::sin(1.4 * t + phase + 0.45 * finger);
  }
}

// Builds the skeleton in the hand's frame and places each joint by the hand pose; every joint
// shares the hand's velocities.
void HandJointsAt(const ovrPoseStatef& handPose, const double curls[5],
                  DeviceLocation joints[kHandJointCount]) {
  // In the hand's frame (x right, y up, -z forward), metres: where each
  // finger's metacarpal starts, and its bones' lengths.
  static constexpr double kBaseX[5] = {-0.02, -0.015, 0.0, 0.015, 0.03};
  static constexpr double kBaseZ[5] = {-0.01, -0.015, -0.015, -0.015, -0.012};
  static constexpr double kBones[5][4] = {{0.04, 0.035, 0.03, 0.0},
                                          {0.07, 0.045, 0.025, 0.02},
                                          {0.07, 0.05, 0.03, 0.02},
                                          {0.065, 0.045, 0.028, 0.02},
                                          {0.06, 0.035, 0.02, 0.018}};
  static constexpr float kRadii[5] = {0.011f, 0.01f, 0.01f, 0.009f, 0.008f};
  const ovrPosef& hand = handPose.ThePose;
  const auto place = [&](DeviceLocation& joint, const ovrVector3f& local, const ovrQuatf& turn,
                         float radius) {
    joint.Flags = kDeviceLocated;
    joint.Pose.Orientation = Multiply(hand.Orientation, turn);
    joint.Pose.Position = Add(hand.Position, RotateVector(hand.Orientation, local));
    joint.LinearVelocity = handPose.LinearVelocity;
    joint.AngularVelocity = handPose.AngularVelocity;
    joint.Radius = radius;
  };
  const ovrQuatf level{0.0f, 0.0f, 0.0f, 1.0f};
  // The wrist sits at the hand's origin, the palm joint 4.5 cm in front of it.
  place(joints[kHandWristJoint], ovrVector3f{0.0f, 0.0f, 0.0f}, level, 0.02f);
  place(joints[0], ovrVector3f{0.0f, 0.0f, -0.045f}, level, 0.025f);
  // From index 2 the loop writes 4 thumb joints and 5 for each other finger, 24 in all, ending at
  // index 25.
  int index = 2;
  for (int finger = 0; finger < 5; ++finger) {
    // The thumb has three bones past its base, the other fingers four, so each finger writes bones
    // plus one joints, the last being the tip.
    const int bones = finger == 0 ? 3 : 4;
    ovrVector3f at = Vector(kBaseX[finger], 0.0, kBaseZ[finger]);
    // The thumb starts turned 0.6 rad outward.
    ovrQuatf turn = finger == 0 ? YawQuat(0.6) : level;
    for (int bone = 0; bone <= bones; ++bone) {
      // Tips get 0.8 of the finger's radius.
      place(joints[index++], at, turn, kRadii[finger] * (bone == bones ? 0.8f : 1.0f));
      if (bone == bones) break;
      // The metacarpal stays in the palm; the joints past it bend with the curl.
      if (bone > 0 || finger == 0) turn = Multiply(turn, PitchQuat(-1.2 * curls[finger]));
      // Steps to the next joint along the bone's turned forward axis by that bone's length.
      at = Add(at, RotateVector(turn, Vector(0.0, 0.0, -kBones[finger][bone])));
    }
  }
}

DeviceLocation GazeAt(const ovrPoseStatef& headPose, double seconds, bool moving) {
  const double t = moving ? seconds : 0.0;
  DeviceLocation gaze{};
  gaze.Flags = kDeviceLocated;
  gaze.Pose.Position = headPose.ThePose.Position;
  // The eyes look around within the head: small, quick turns.
  const ovrQuatf eyes = Multiply(YawQuat(0.25 * std::sin(0.9 * t) + 0.05 * std::sin(7.0 * t)),
                                 PitchQuat(0.12 * std::sin(0.7 * t + 1.0)));
  gaze.Pose.Orientation = Multiply(headPose.ThePose.Orientation, eyes);
  gaze.LinearVelocity = headPose.LinearVelocity;
  gaze.AngularVelocity = headPose.AngularVelocity;
  return gaze;
}

}  // namespace telvane
