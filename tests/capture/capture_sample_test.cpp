/*
 * Tests CaptureSample, which fills one TrackingSample from a session and stores the time argument
 * as its Time. The fixture opens a virtual headset with a chosen number of sensors, chosen
 * controllers and a held clock. Start may be called again after an explicit TearDown to change the
 * scenario. Marked fills every byte with 0xA5 beforehand, so any field the capture does not write
 * still shows that pattern. The tests check the four-sensor limit, member-by-member copies of
 * tracking and input state, that Remote and Touch input stay separate, and the float conversion of
 * time.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "capture/tracking_sample.h"
#include "runtime/virtual/virtual_headset.h"
#include "tests/support/virtual_session.h"

namespace telvane {

namespace {

template <typename T>
bool SameBytes(const T& a, const T& b) {
  // Compares raw bytes, so float members must match bit for bit; NaNs with equal bits count as
  // equal here, unlike with ==.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A session on the virtual headset with the clock held still, so that the
// capture and the direct queries of a test see the same state.
class CaptureSampleTest : public ::testing::Test {
 protected:
  // Defaults to the scenario's default controllers and a clock held at 12.5 s.
  void Start(int sensors, unsigned int controllers = VirtualHeadsetScenario{}.ConnectedControllers,
             double clock = 12.5) {
    VirtualHeadsetScenario scenario;
    scenario.SensorCount = sensors;
    scenario.ConnectedControllers = controllers;
    session_ = OpenVirtualSession(scenario, clock);
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override { CloseVirtualSession(session_); }
  ovrSession session_ = nullptr;
};

// Fills every byte with a pattern that no capture produces.
TrackingSample Marked() {
  TrackingSample sample;
  std::memset(&sample, 0xA5, sizeof sample);
  return sample;
}

TEST_F(CaptureSampleTest, StoresAtMostFourSensorsAndLeavesTheRestUntouched) {
  const TrackingSample marked = Marked();
  // Runs from 0 to 8 sensors, crossing the limit of 4 stored slots.
  for (int sensors = 0; sensors <= 8; ++sensors) {
    Start(sensors);
    TrackingSample sample = marked;
    CaptureSample(session_, 1.0, sample);
    ASSERT_EQ(ovr_GetTrackerCount(session_), static_cast<uint32_t>(sensors));
    // For example, 6 sensors store 4 with every slot written, while 2 sensors store 2 and leave
    // slots 2 and 3 with the marker bytes.
    const uint32_t stored = sensors < 4 ? sensors : 4;
    ASSERT_EQ(sample.TrackerCount, stored) << sensors << " sensors";
    for (uint32_t i = 0; i < 4; ++i) {
      if (i < stored) {
        EXPECT_TRUE(SameBytes(sample.TrackerDescs[i], ovr_GetTrackerDesc(session_, i)));
        EXPECT_TRUE(SameBytes(sample.TrackerPoses[i], ovr_GetTrackerPose(session_, i)));
        // A nonzero far plane rules out a zeroed desc matching a zeroed query.
        EXPECT_NE(sample.TrackerDescs[i].FrustumFarZInMeters, 0.0f);
      } else {
        EXPECT_TRUE(SameBytes(sample.TrackerDescs[i], marked.TrackerDescs[i])) << i;
        EXPECT_TRUE(SameBytes(sample.TrackerPoses[i], marked.TrackerPoses[i])) << i;
      }
    }
    // Closes this session before the next iteration opens another.
    TearDown();
  }
}

TEST_F(CaptureSampleTest, CopiesTrackingStateAndInputMemberByMember) {
  Start(2);
  TrackingSample sample = Marked();
  CaptureSample(session_, 3.0, sample);

  // The expected state is the direct query at absolute time 0.0 with ovrFalse, although the
  // capture was given 3.0.
  EXPECT_TRUE(SameBytes(sample.TrackingState, ovr_GetTrackingState(session_, 0.0, ovrFalse)));
  // A nonzero head height keeps an all-zero state from passing.
  EXPECT_NE(sample.TrackingState.HeadPose.ThePose.Position.y, 0.0f);

  ovrInputState remote{};
  ovr_GetInputState(session_, ovrControllerType_Remote, &remote);
  EXPECT_EQ(sample.RemoteButtons, remote.Buttons);

  ovrInputState touch{};
  ovr_GetInputState(session_, ovrControllerType_Touch, &touch);
  EXPECT_EQ(sample.TouchButtons, touch.Buttons);
  EXPECT_EQ(sample.TouchTouches, touch.Touches);
  // Both hands' analog values: with deadzone, without it, and raw, for the stick and both
  // triggers.
  for (int hand = 0; hand < 2; ++hand) {
    EXPECT_TRUE(SameBytes(sample.Thumbstick[hand], touch.Thumbstick[hand]));
    EXPECT_TRUE(SameBytes(sample.ThumbstickNoDeadzone[hand], touch.ThumbstickNoDeadzone[hand]));
    EXPECT_TRUE(SameBytes(sample.ThumbstickRaw[hand], touch.ThumbstickRaw[hand]));
    EXPECT_TRUE(SameBytes(sample.HandTrigger[hand], touch.HandTrigger[hand]));
    EXPECT_TRUE(SameBytes(sample.HandTriggerNoDeadzone[hand], touch.HandTriggerNoDeadzone[hand]));
    EXPECT_TRUE(SameBytes(sample.HandTriggerRaw[hand], touch.HandTriggerRaw[hand]));
    EXPECT_TRUE(SameBytes(sample.IndexTrigger[hand], touch.IndexTrigger[hand]));
    EXPECT_TRUE(SameBytes(sample.IndexTriggerNoDeadzone[hand], touch.IndexTriggerNoDeadzone[hand]));
    EXPECT_TRUE(SameBytes(sample.IndexTriggerRaw[hand], touch.IndexTriggerRaw[hand]));
  }
}

// The first clock time, from 0 on, at which the virtual remote holds a button.
double TimeWithARemoteButton(ovrSession session) {
  // Steps the global virtual clock by 0.1 s up to 100 s and leaves it at the time found. Returns
  // -1 when no remote button is ever held.
  for (double time = 0.0; time < 100.0; time += 0.1) {
    SetVirtualHeadsetClock(time);
    ovrInputState remote{};
    ovr_GetInputState(session, ovrControllerType_Remote, &remote);
    if (remote.Buttons != 0) return time;
  }
  return -1.0;
}

TEST_F(CaptureSampleTest, RemoteAndTouchInputNeverMix) {
  // Only the remote is connected, and the clock is then held where a remote button is down.
  Start(0, ovrControllerType_Remote);
  const double time = TimeWithARemoteButton(session_);
  ASSERT_GE(time, 0.0);
  ovrInputState remote{};
  ovr_GetInputState(session_, ovrControllerType_Remote, &remote);

  // Touch not connected: its query fails and leaves the record as it was.
  TrackingSample sample = Marked();
  CaptureSample(session_, 0.0, sample);
  EXPECT_EQ(sample.RemoteButtons, remote.Buttons);
  // Every Touch field checked must read zero, not the 0xA5 marker.
  EXPECT_EQ(sample.TouchButtons, 0u);
  EXPECT_EQ(sample.TouchTouches, 0u);
  EXPECT_EQ(sample.IndexTrigger[1], 0.0f);

  // Remote not connected, Touch connected: nothing of the Touch state in the
  // remote's field.
  TearDown();
  // Only Touch is connected now, at the same clock time, so a nonzero RemoteButtons could only
  // come from Touch state.
  Start(0, ovrControllerType_Touch, time);
  sample = Marked();
  CaptureSample(session_, 0.0, sample);
  EXPECT_EQ(sample.RemoteButtons, 0u);
}

TEST_F(CaptureSampleTest, TimeIsTheArgumentInSinglePrecision) {
  Start(0);
  // 0.1 and 1/3 are inexact in float, 16777217 (2^24 + 1) rounds to 16777216, and -2.5 is
  // negative. Each must equal a plain float cast.
  const double times[] = {0.0, 0.1, 1.0 / 3.0, 16777217.0, -2.5};
  for (double time : times) {
    TrackingSample sample = Marked();
    CaptureSample(session_, time, sample);
    EXPECT_EQ(sample.Time, static_cast<float>(time));
  }
}

}  // namespace

}  // namespace telvane
