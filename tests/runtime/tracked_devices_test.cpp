// The virtual headset's trackers, hand joints and gaze as the capture reads
// them, and the scenario keys that describe them.
#include "runtime/tracked_devices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "math/vector_math.h"
#include "records/hand_joints.h"
#include "runtime/virtual/virtual_headset.h"
#include "tests/runtime/headset_fixture.h"

namespace telvane {
namespace {

// std::hypot with three arguments (C++17) gives the straight-line distance.
float Distance(const ovrVector3f& a, const ovrVector3f& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// Even-numbered trackers get the role "waist" and odd ones "left foot", so tracker 0 is always a
// waist named "Tracker 0".
VirtualHeadsetScenario WithTrackers(int count) {
  VirtualHeadsetScenario scenario;
  for (int i = 0; i < count; ++i) {
    VirtualTracker tracker;
    tracker.Name = "Tracker " + std::to_string(i);
    tracker.Role = i % 2 == 0 ? "waist" : "left foot";
    scenario.Trackers.push_back(tracker);
  }
  return scenario;
}

class TrackedDevicesTest : public HeadsetTest {
 protected:
  // Runs ReadTrackedDevices for one time into a pattern-filled struct and returns a copy.
  DeviceReadings Read(double time = 0.0) {
    DeviceReadings readings;
    std::memset(&readings, 0xAB, sizeof readings);  // nothing may stay from before
    ReadTrackedDevices(session_, time, readings);
    return readings;
  }
};

TEST_F(TrackedDevicesTest, TheDefaultScenarioHasNoExtraDevices) {
  const DeviceReadings readings = Read();
  EXPECT_EQ(readings.Count, 0u);
  EXPECT_EQ(readings.LeftOut, 0u);
  EXPECT_FALSE(readings.HasHands);
  EXPECT_FALSE(readings.HasGaze);
  EXPECT_STREQ(readings.Unavailable, "");
}

TEST_F(TrackedDevicesTest, ListsTheFirstTrackersAndCountsTheRest) {
  struct Case {
    int Trackers;
    uint32_t Count;
    uint32_t LeftOut;
  };
  // At most 16 trackers are listed and LeftOut counts the rest. So 17 trackers give 16 and 1, and
  // 40 give 16 and 24.
  for (const Case& c : {Case{1, 1, 0}, Case{16, 16, 0}, Case{17, 16, 1}, Case{40, 16, 24}}) {
    Reopen(WithTrackers(c.Trackers));
    const DeviceReadings readings = Read();
    EXPECT_EQ(readings.Count, c.Count) << c.Trackers;
    EXPECT_EQ(readings.LeftOut, c.LeftOut) << c.Trackers;
    // Whatever the count, the first entry is tracker 0, listed as a located tracker.
    EXPECT_STREQ(readings.Devices[0].Name, "Tracker 0");
    EXPECT_STREQ(readings.Devices[0].Role, "waist");
    EXPECT_EQ(readings.Devices[0].Kind, DeviceKind::Tracker);
    EXPECT_EQ(readings.Devices[0].Location.Flags, kDeviceLocated);
  }
}

TEST_F(TrackedDevicesTest, BodyTrackersFollowTheHeadAndStillOnesStay) {
  VirtualHeadsetScenario scenario;
  // Body motion keeps the waist at the head's x and 0.7 m below it, within 0.1 m. Still motion
  // keeps the stand at its offset with zero velocity.
  VirtualTracker waist{"Waist", "waist", TrackerMotion::Body, {0.0f, -0.7f, 0.0f}};
  VirtualTracker stand{"Stand", "", TrackerMotion::Still, {1.0f, 0.5f, -1.0f}};
  scenario.Trackers = {waist, stand};
  Reopen(scenario);
  for (const double t : {3.0, 11.5}) {
    // Each time is checked against the head state the runtime reports for that same time.
    const DeviceReadings readings = Read(t);
    const ovrTrackingState head = ovr_GetTrackingState(session_, t, ovrFalse);
    const ovrVector3f& w = readings.Devices[0].Location.Pose.Position;
    EXPECT_NEAR(w.x, head.HeadPose.ThePose.Position.x, 0.1) << t;
    EXPECT_NEAR(w.y, head.HeadPose.ThePose.Position.y - 0.7, 0.1) << t;
    const DeviceLocation& s = readings.Devices[1].Location;
    EXPECT_EQ(s.Pose.Position.x, 1.0f);
    EXPECT_EQ(s.Pose.Position.z, -1.0f);
    EXPECT_EQ(s.LinearVelocity.x, 0.0f);
  }
  // The walking waist moves: its velocity agrees with its change of place.
  const ovrVector3f a = Read(5.0).Devices[0].Location.Pose.Position;
  const ovrVector3f b = Read(5.01).Devices[0].Location.Pose.Position;
  // The velocity at the midpoint 5.005 is compared with the difference quotient over 0.01 s,
  // within 0.02 m/s.
  const ovrVector3f v = Read(5.005).Devices[0].Location.LinearVelocity;
  EXPECT_NEAR(v.x, (b.x - a.x) / 0.01f, 0.02);
  EXPECT_NEAR(v.z, (b.z - a.z) / 0.01f, 0.02);
}

TEST_F(TrackedDevicesTest, ATrackerIsListedOnlyBetweenItsTimes) {
  VirtualHeadsetScenario scenario = WithTrackers(2);
  scenario.Trackers[1].From = 4.0;
  scenario.Trackers[1].Until = 6.0;
  Reopen(scenario);
  // From is inclusive and Until exclusive: the second tracker is listed at 4.0 and 5.9 but not at
  // 3.9 or 6.0.
  EXPECT_EQ(Read(3.9).Count, 1u);
  EXPECT_EQ(Read(4.0).Count, 2u);
  EXPECT_EQ(Read(5.9).Count, 2u);
  EXPECT_EQ(Read(6.0).Count, 1u);
}

TEST_F(TrackedDevicesTest, HandJointsHangFromTheHandPoseAndTheFingersCurl) {
  VirtualHeadsetScenario scenario;
  scenario.HandJoints = true;
  scenario.Gaze = true;
  Reopen(scenario);
  float tipReach[2] = {1e9f, 0.0f};  // the index tip's nearest and furthest from the wrist
  // Samples run from 10.0 to about 14.9 in 0.1 s steps.
  for (double t = 0.0; t < 5.0; t += 0.1) {
    const DeviceReadings readings = Read(10.0 + t);
    // With HandJoints and Gaze on, both hands must be active and gaze present at every sample.
    ASSERT_TRUE(readings.HasHands);
    const ovrTrackingState state = ovr_GetTrackingState(session_, 10.0 + t, ovrFalse);
    for (int hand = 0; hand < 2; ++hand) {
      const HandReading& joints = readings.Hands[hand];
      ASSERT_TRUE(joints.Active);
      // The wrist joint sits exactly on the hand's tracked position.
      EXPECT_EQ(Distance(joints.Joints[kHandWristJoint].Pose.Position,
                         state.HandPoses[hand].ThePose.Position),
                0.0f);
      for (int joint = 0; joint < kHandJointCount; ++joint) {
        EXPECT_GT(joints.Joints[joint].Radius, 0.0f);
        EXPECT_EQ(joints.Joints[joint].Flags, kDeviceLocated);
        // Joints with a negative parent are roots and have no bone to measure.
        const int parent = kHandJointParents[joint];
        if (parent < 0) continue;
        // Bones are a few centimetres long, whatever the curl.
        const float bone =
            Distance(joints.Joints[joint].Pose.Position, joints.Joints[parent].Pose.Position);
        EXPECT_GT(bone, 0.005f) << kHandJointNames[joint];
        EXPECT_LT(bone, 0.1f) << kHandJointNames[joint];
      }
    }
    // Joint 10 of the first hand is measured against that hand's wrist.
    const float reach = Distance(readings.Hands[0].Joints[10].Pose.Position,
                                 readings.Hands[0].Joints[kHandWristJoint].Pose.Position);
    tipReach[0] = std::min(tipReach[0], reach);
    tipReach[1] = std::max(tipReach[1], reach);
    EXPECT_TRUE(readings.HasGaze);
    // Gaze starts exactly at the head position.
    EXPECT_EQ(Distance(readings.Gaze.Pose.Position, state.HeadPose.ThePose.Position), 0.0f);
  }
  // Curled, the index tip comes well closer to the wrist than open.
  EXPECT_GT(tipReach[1] - tipReach[0], 0.04f);
}

TEST_F(TrackedDevicesTest, NoSessionNoDevices) {
  Reopen(WithTrackers(3));
  // Zero-initialised, so the check shows that a null session leaves Count at 0.
  DeviceReadings readings{};
  ReadTrackedDevices(nullptr, 0.0, readings);
  EXPECT_EQ(readings.Count, 0u);
}

TEST(TrackerScenarioKeys, ParseOrNameTheProblem) {
  struct Case {
    const char* Json;
    const char* Error;  // empty: valid
  };
  const Case cases[] = {
      {R"({"trackers": [{"name": "Waist", "role": "waist", "motion": "body",
          "offset": [0, -0.7, 0.1], "from": 1, "until": 2}], "handJoints": true, "gaze": true})",
       ""},
      {R"({"trackers": [{"name": "A\u0001\u00ff"}]})", ""},
      {R"({"trackers": [{"role": "waist"}]})", "needs a \"name\""},
      {R"({"trackers": [{"name": "A", "motion": "fly"}]})", "\"body\", \"still\" or \"orbit\""},
      {R"({"trackers": [{"name": "A", "offset": [1, 2]}]})", "[x, y, z]"},
      {R"({"trackers": [{"name": "A", "colour": 1}]})", "unknown key"},
      {R"({"trackers": {"name": "A"}})", "must be a list"},
      {R"({"handJoints": 1})", "must be true or false"},
      {R"({"trackers": [{"name": "0123456789012345678901234567890123456789012345678901234567890123"}]})",
       "at most 63 bytes"},
  };
  // An empty Error marks a case that must parse, and every other case must fail with that text. A
  // 64-character name breaks the 63-byte limit, while control characters inside a name are
  // accepted.
  for (const Case& c : cases) {
    const Result<VirtualHeadsetScenario> parsed = ParseScenario(c.Json);
    if (c.Error[0] == '\0') {
      EXPECT_TRUE(parsed.Ok) << c.Json << ": " << parsed.Error;
    } else {
      EXPECT_FALSE(parsed.Ok) << c.Json;
      EXPECT_NE(parsed.Error.find(c.Error), std::string::npos) << c.Json << ": " << parsed.Error;
    }
  }
  // The first case is parsed again to read back its offset z, its Until and the two flags.
  const Result<VirtualHeadsetScenario> parsed = ParseScenario(cases[0].Json);
  ASSERT_TRUE(parsed.Ok);
  const VirtualHeadsetScenario& scenario = parsed.Value;
  ASSERT_EQ(scenario.Trackers.size(), 1u);
  EXPECT_EQ(scenario.Trackers[0].Offset.z, 0.1f);
  EXPECT_EQ(scenario.Trackers[0].Until, 2.0);
  EXPECT_TRUE(scenario.HandJoints);
  EXPECT_TRUE(scenario.Gaze);
}

TEST(TrackerScenarioKeys, TheFullBodyScenarioWearsFiveTrackersAndBothHands) {
  const Result<VirtualHeadsetScenario> loaded =
      LoadScenarioFile(TELVANE_SOURCE_DIR "/runtime/virtual/scenarios/full-body.json");
  ASSERT_TRUE(loaded.Ok) << loaded.Error;
  const VirtualHeadsetScenario& scenario = loaded.Value;
  // The shipped full-body file must keep five trackers, the first a waist, with hand joints and
  // gaze on.
  ASSERT_EQ(scenario.Trackers.size(), 5u);
  EXPECT_EQ(scenario.Trackers[0].Role, "waist");
  EXPECT_TRUE(scenario.HandJoints);
  EXPECT_TRUE(scenario.Gaze);
}

}  // namespace
}  // namespace telvane
