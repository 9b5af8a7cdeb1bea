/*
 * Tests the virtual headset's tracking as the runtime API reports it. Each test pins the virtual
 * clock, reads the tracking or device state and checks poses, derivatives, status flags and device
 * lists against the scripted motion. The helpers turn three samples a millisecond apart into
 * central differences, so the reported velocities and accelerations can be checked against the
 * poses themselves. Tests that need another scenario call Reopen on the fixture before reading
 * session_.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/runtime/headset_fixture.h"

namespace telvane {

namespace {

// Fixes the clock first, so the state depends only on seconds. An absolute time of 0.0 asks for
// the clock's current moment; OriginIsIdentityAndAbsoluteTimeAsksForThatMoment checks that this
// equals asking for the time outright.
ovrTrackingState StateAt(ovrSession session, double seconds) {
  SetVirtualHeadsetClock(seconds);
  return ovr_GetTrackingState(session, 0.0, ovrFalse);
}

double Distance(const ovrVector3f& a, const ovrVector3f& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

// World-axis angular velocity from two nearby orientations: the vector part
// of 2 (q1 - q0) / h times the conjugate of the mid orientation.
ovrVector3f AngularVelocityBetween(const ovrQuatf& q0, const ovrQuatf& q1, double h) {
  // Example: a turn about y at rate w gives q = (0, sin(wt/2), 0, cos(wt/2)). Near t = 0, dy = w/2
  // and the mid w is about 1, so the y component is 2 * (dy * 1) = w.
  const double dx = (q1.x - q0.x) / h, dy = (q1.y - q0.y) / h, dz = (q1.z - q0.z) / h,
               dw = (q1.w - q0.w) / h;
  // The conjugate of the mean of q0 and q1: the vector part is negated. Being centred between the
  // samples keeps the error of order h squared.
  const double x = -(q0.x + q1.x) / 2, y = -(q0.y + q1.y) / 2, z = -(q0.z + q1.z) / 2,
               w = (q0.w + q1.w) / 2;
  // The vector part of the quaternion product (dx, dy, dz, dw) * (x, y, z, w), doubled.
  return ovrVector3f{static_cast<float>(2 * (dw * x + dx * w + dy * z - dz * y)),
                     static_cast<float>(2 * (dw * y - dx * z + dy * w + dz * x)),
                     static_cast<float>(2 * (dw * z + dx * y - dy * x + dz * w))};
}

// Checks each axis on its own, so a failure names the quantity and the sample time.
void ExpectNear(const ovrVector3f& actual, const ovrVector3f& expected, double tolerance,
                const char* what, double t) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " at " << t;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " at " << t;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " at " << t;
}

// (b - a) / h. Callers pass samples taken at t - h and t + h with 2h, which makes it a central
// difference at t.
ovrVector3f Difference(const ovrVector3f& a, const ovrVector3f& b, double h) {
  return ovrVector3f{static_cast<float>((b.x - a.x) / h), static_cast<float>((b.y - a.y) / h),
                     static_cast<float>((b.z - a.z) / h)};
}

TEST_F(HeadsetTest, SameClockGivesIdenticalStatesAndTimeMovesThem) {
  const ovrTrackingState a = StateAt(session_, 42.5);
  const ovrTrackingState b = StateAt(session_, 42.5);
  // memcmp compares every byte, padding included, so the runtime must fill the whole struct the
  // same way on each call.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
  EXPECT_DOUBLE_EQ(a.HeadPose.TimeInSeconds, 42.5);
  const ovrTrackingState c = StateAt(session_, 43.5);
  // One second later the head and both hands have each moved more than 0.01, and the head's y
  // orientation component has changed.
  EXPECT_GT(Distance(a.HeadPose.ThePose.Position, c.HeadPose.ThePose.Position), 0.01);
  EXPECT_GT(Distance(a.HandPoses[0].ThePose.Position, c.HandPoses[0].ThePose.Position), 0.01);
  EXPECT_GT(Distance(a.HandPoses[1].ThePose.Position, c.HandPoses[1].ThePose.Position), 0.01);
  EXPECT_NE(a.HeadPose.ThePose.Orientation.y, c.HeadPose.ThePose.Orientation.y);
}

TEST_F(HeadsetTest, HeadWalksInsideThePlayAreaAtStandingHeightWithHandsBelowInFront) {
  // About 1622 samples over ten minutes. The step is not a whole fraction of a second, so the
  // samples drift across the motion's phases.
  for (double t = 0.0; t < 600.0; t += 0.37) {
    const ovrTrackingState s = StateAt(session_, t);
    const ovrPosef& head = s.HeadPose.ThePose;
    EXPECT_LE(std::fabs(head.Position.x), 1.5) << t;
    EXPECT_LE(std::fabs(head.Position.z), 1.2) << t;
    // The head height stays within 0.05 of 1.7, and its orientation stays a unit quaternion to
    // within 1e-5.
    EXPECT_NEAR(head.Position.y, 1.7, 0.05) << t;
    const ovrQuatf& q = head.Orientation;
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-5) << t;
    for (int hand = 0; hand < 2; ++hand) {
      const ovrVector3f& p = s.HandPoses[hand].ThePose.Position;
      // Each hand stays at least 0.2 below the head, above 0.8, and within 0.9 of the head.
      EXPECT_LT(p.y, head.Position.y - 0.2) << t;
      EXPECT_GT(p.y, 0.8) << t;
      EXPECT_LT(Distance(p, head.Position), 0.9) << t;
    }
    // The head reports the same flag value at every sample.
    EXPECT_EQ(s.StatusFlags, 0x3u) << t;
  }
}

TEST_F(HeadsetTest, LeftHandIsLeftOfRightHandInTheHeadsView) {
  const ovrTrackingState s = StateAt(session_, 0.0);
  // At clock 0 the head turns by less than a quarter turn, so the left hand
  // lies towards -x seen from the head's forward direction.
  const ovrQuatf& q = s.HeadPose.ThePose.Orientation;
  // This holds for a turn about y only, q = (0, sin(yaw/2), 0, cos(yaw/2)), where atan2(q.y, q.w)
  // is yaw/2. Rotating (1, 0, 0) by yaw about y gives (cos yaw, 0, -sin yaw).
  const double yaw = 2.0 * std::atan2(q.y, q.w);
  const double rightX = std::cos(yaw), rightZ = -std::sin(yaw);
  const ovrVector3f& l = s.HandPoses[0].ThePose.Position;
  const ovrVector3f& r = s.HandPoses[1].ThePose.Position;
  // The right hand's offset from the left hand, projected on the head's right vector, must exceed
  // 0.2.
  EXPECT_GT((r.x - l.x) * rightX + (r.z - l.z) * rightZ, 0.2);
}

TEST_F(HeadsetTest, VelocitiesAndAccelerationsMatchTheMotion) {
  // Step h = 1 ms. Velocity tolerances are 2e-3 for linear and 5e-3 for angular quantities.
  const double h = 1e-3;
  for (double t : {3.0, 27.4, 118.9}) {
    const ovrTrackingState before = StateAt(session_, t - h);
    const ovrTrackingState now = StateAt(session_, t);
    const ovrTrackingState after = StateAt(session_, t + h);
    // The rows are head, left hand and right hand; the columns are before, now and after.
    const ovrPoseStatef* poses[3][3] = {
        {&before.HeadPose, &now.HeadPose, &after.HeadPose},
        {&before.HandPoses[0], &now.HandPoses[0], &after.HandPoses[0]},
        {&before.HandPoses[1], &now.HandPoses[1], &after.HandPoses[1]}};
    for (const auto& p : poses) {
      ExpectNear(p[1]->LinearVelocity,
                 Difference(p[0]->ThePose.Position, p[2]->ThePose.Position, 2 * h), 2e-3,
                 "linear velocity", t);
      // Accelerations are checked against differences of the reported velocities, so the two
      // reported derivatives must agree with each other as well as with the positions.
      ExpectNear(p[1]->LinearAcceleration,
                 Difference(p[0]->LinearVelocity, p[2]->LinearVelocity, 2 * h), 2e-3,
                 "linear acceleration", t);
      ExpectNear(
          p[1]->AngularVelocity,
          AngularVelocityBetween(p[0]->ThePose.Orientation, p[2]->ThePose.Orientation, 2 * h), 5e-3,
          "angular velocity", t);
      ExpectNear(p[1]->AngularAcceleration,
                 Difference(p[0]->AngularVelocity, p[2]->AngularVelocity, 2 * h), 5e-3,
                 "angular acceleration", t);
    }
  }
}

TEST_F(HeadsetTest, HandsLosePositionTrackingNowAndThen) {
  // 60 s at 0.05 s steps is 1200 samples per hand.
  int lost[2] = {0, 0};
  int samples = 0;
  for (double t = 0.0; t < 60.0; t += 0.05, ++samples) {
    const ovrTrackingState s = StateAt(session_, t);
    for (int hand = 0; hand < 2; ++hand) {
      // Orientation must stay tracked at every sample; only the position bit may drop.
      EXPECT_NE(s.HandStatusFlags[hand] & ovrStatus_OrientationTracked, 0u) << t;
      if ((s.HandStatusFlags[hand] & ovrStatus_PositionTracked) == 0) ++lost[hand];
    }
  }
  for (int hand = 0; hand < 2; ++hand) {
    // Three losses of half a second in a minute, at 20 samples per second.
    EXPECT_GE(lost[hand], 25) << hand;
    EXPECT_LE(lost[hand], 35) << hand;
  }
  // At 12.25 s the left hand has lost position but kept orientation, while the right hand is
  // unaffected. The two hands lose tracking at different times.
  EXPECT_EQ(StateAt(session_, 12.25).HandStatusFlags[0], ovrStatus_OrientationTracked);
  EXPECT_EQ(StateAt(session_, 12.25).HandStatusFlags[1], 0x3u);
}

TEST_F(HeadsetTest, OriginIsIdentityAndAbsoluteTimeAsksForThatMoment) {
  const ovrTrackingState s = StateAt(session_, 5.0);
  // The calibrated origin has identity orientation and zero position.
  EXPECT_EQ(s.CalibratedOrigin.Orientation.w, 1.0f);
  EXPECT_EQ(s.CalibratedOrigin.Orientation.y, 0.0f);
  EXPECT_EQ(s.CalibratedOrigin.Position.x, 0.0f);
  // The clock still reads 5.0. The absolute time 7.0 alone yields the state at 7, byte for byte
  // equal to moving the clock to 7.
  const ovrTrackingState later = ovr_GetTrackingState(session_, 7.0, ovrFalse);
  EXPECT_DOUBLE_EQ(later.HeadPose.TimeInSeconds, 7.0);
  const ovrTrackingState atSeven = StateAt(session_, 7.0);
  EXPECT_EQ(std::memcmp(&later, &atSeven, sizeof(later)), 0);
}

TEST_F(HeadsetTest, RealClockRunsFromInitialise) {
  // nullopt hands timing back to the real clock. The first reading must lie between 0 and 5 s,
  // because the session was opened just before.
  SetVirtualHeadsetClock(std::nullopt);
  const double first = ovr_GetTrackingState(session_, 0.0, ovrFalse).HeadPose.TimeInSeconds;
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 5.0);
  double later = first;
  // Polls up to a million times until the time changes, so a coarse clock still shows progress
  // without sleeping.
  for (int i = 0; i < 1000000 && later == first; ++i)
    later = ovr_GetTrackingState(session_, 0.0, ovrFalse).HeadPose.TimeInSeconds;
  EXPECT_GT(later, first);
}

TEST_F(HeadsetTest, StillScenarioHoldsEveryPose) {
  VirtualHeadsetScenario scenario;
  // Motion off: poses at 3.0 and 12.2 must match exactly, and the velocities are zero.
  scenario.Motion = false;
  Reopen(scenario);
  const ovrTrackingState a = StateAt(session_, 3.0);
  const ovrTrackingState b = StateAt(session_, 12.2);
  EXPECT_EQ(std::memcmp(&a.HeadPose.ThePose, &b.HeadPose.ThePose, sizeof(ovrPosef)), 0);
  EXPECT_EQ(std::memcmp(&a.HandPoses[0].ThePose, &b.HandPoses[0].ThePose, sizeof(ovrPosef)), 0);
  // With motion off, the left hand keeps full tracking near the time it drops position in the
  // moving scenario.
  EXPECT_EQ(b.HandStatusFlags[0], 0x3u);
  EXPECT_EQ(b.HeadPose.LinearVelocity.x, 0.0f);
  EXPECT_EQ(b.HeadPose.AngularVelocity.y, 0.0f);
  // The timestamp still follows the clock when nothing moves.
  EXPECT_DOUBLE_EQ(b.HeadPose.TimeInSeconds, 12.2);
}

TEST_F(HeadsetTest, DevicePosesOfObjectsAndUnknownTypes) {
  ovrTrackedDeviceType objects[4] = {ovrTrackedDevice_Object0, ovrTrackedDevice_Object1,
                                     ovrTrackedDevice_Object2, ovrTrackedDevice_Object3};
  ovrPoseStatef poses[4];
  // Filling with 0x7f bytes makes any entry the call leaves untouched show up as non-zero.
  std::memset(poses, 0x7f, sizeof(poses));
  EXPECT_EQ(ovr_GetDevicePoses(session_, objects, 4, 0.0, poses), ovrSuccess);
  // Object 0 is connected: it sits in the room at table height, a unit
  // quaternion; the others are not and read zero.
  EXPECT_NEAR(poses[0].ThePose.Position.y, 0.76, 0.05);
  EXPECT_LT(std::fabs(poses[0].ThePose.Position.x), 2.0);
  // Only the w and y components make up a unit length, so object 0 is turned about y alone.
  EXPECT_NEAR(poses[0].ThePose.Orientation.w * poses[0].ThePose.Orientation.w +
                  poses[0].ThePose.Orientation.y * poses[0].ThePose.Orientation.y,
              1.0, 1e-5);
  // With absolute time 0.0 this reads the fixture's clock, which stands at 10 s here.
  EXPECT_DOUBLE_EQ(poses[0].TimeInSeconds, 10.0);
  const ovrPoseStatef zero{};
  for (int i = 1; i < 4; ++i) EXPECT_EQ(std::memcmp(&poses[i], &zero, sizeof(zero)), 0) << i;

  // The list is a known type, an unknown type and another known type.
  ovrTrackedDeviceType mixed[3] = {ovrTrackedDevice_HMD, static_cast<ovrTrackedDeviceType>(0x4000),
                                   ovrTrackedDevice_LTouch};
  // The call fails, yet the known entries are still filled. The head and left hand match the
  // tracking state, and the unknown entry reads zero.
  EXPECT_TRUE(OVR_FAILURE(ovr_GetDevicePoses(session_, mixed, 3, 0.0, poses)));
  const ovrTrackingState s = ovr_GetTrackingState(session_, 0.0, ovrFalse);
  EXPECT_EQ(std::memcmp(&poses[0], &s.HeadPose, sizeof(ovrPoseStatef)), 0);
  EXPECT_EQ(std::memcmp(&poses[1], &zero, sizeof(zero)), 0);
  EXPECT_EQ(std::memcmp(&poses[2], &s.HandPoses[0], sizeof(ovrPoseStatef)), 0);

  std::memset(poses, 0x7f, sizeof(poses));
  // A null session fails and zeroes every output entry.
  EXPECT_TRUE(OVR_FAILURE(ovr_GetDevicePoses(nullptr, objects, 4, 0.0, poses)));
  for (const ovrPoseStatef& pose : poses) EXPECT_EQ(std::memcmp(&pose, &zero, sizeof(zero)), 0);
}

TEST_F(HeadsetTest, DisconnectedHandsHaveNoPose) {
  VirtualHeadsetScenario scenario;
  // Only the right controller is connected.
  scenario.ConnectedControllers = ovrControllerType_RTouch;
  Reopen(scenario);
  const ovrTrackingState s = ovr_GetTrackingState(session_, 0.0, ovrFalse);
  // The left hand reports no flags and a zero pose, while the right hand is tracked as usual.
  EXPECT_EQ(s.HandStatusFlags[0], 0u);
  EXPECT_EQ(s.HandPoses[0].ThePose.Position.y, 0.0f);
  EXPECT_EQ(s.HandStatusFlags[1], 0x3u);
  EXPECT_EQ(ovr_GetConnectedControllerTypes(session_), unsigned{ovrControllerType_RTouch});
}

TEST_F(HeadsetTest, DefaultControllersAreBothTouchesTheRemoteAndObjectZero) {
  // The default connected mask, as the test name describes it.
  EXPECT_EQ(ovr_GetConnectedControllerTypes(session_), 0x0107u);
}

}  // namespace

}  // namespace telvane
