// The take as the layer replays it: what a sample's poses and status become,
// where a time falls, interpolation and losses, and the clock.
#include "openxr_layer/replay_take.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "records/ovr_records.h"

namespace telvane {
namespace {

constexpr XrSpaceLocationFlags kValid =
    XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT;
constexpr XrSpaceLocationFlags kLocated =
    kValid | XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;

// Three samples 0.1 s apart: the head moves 1 m along x per sample and
// loses its position at the second; the left controller is missing at the
// third; the right one's pose is not a number at the second.
Take ThreeSamples() {
  Take take;
  take.Samples.resize(3);
  for (int i = 0; i < 3; ++i) {
    TrackingSample& s = take.Samples[std::size_t(i)];
    s.Time = 0.1f * float(i);
    ovrTrackingState& t = s.TrackingState;
    t.HeadPose.ThePose = {{0.0f, 0.0f, 0.0f, 1.0f}, {float(i), 1.6f, 0.0f}};
    t.StatusFlags = i == 1 ? ovrStatus_OrientationTracked
                           : ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
    for (int h = 0; h < 2; ++h) {
      t.HandPoses[h].ThePose = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, float(i)}};
      t.HandStatusFlags[h] = ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
    }
    s.TouchButtons = i == 1 ? ovrButton_A : 0u;
  }
  take.Samples[2].TrackingState.HandPoses[0] = ovrPoseStatef{};
  take.Samples[2].TrackingState.HandStatusFlags[0] = 0;
  take.Samples[1].TrackingState.HandPoses[1].ThePose.Position.x =
      std::numeric_limits<float>::quiet_NaN();
  return take;
}

TEST(ReplayTake, PosesStatusAndLossesBecomeLocationFlags) {
  const Result<ReplayTake> replay = ReplayTakeFrom(ThreeSamples());
  ASSERT_TRUE(replay.Ok) << replay.Error;
  const auto& frames = replay.Value.Frames;
  EXPECT_EQ(frames[0].Devices[int(ReplayDevice::Head)].Flags, kLocated);
  // Position not tracked: the take's pose stays valid, untracked.
  EXPECT_EQ(frames[1].Devices[int(ReplayDevice::Head)].Flags,
            kValid | XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT);
  // A missing controller and a pose that is not a number are not there.
  EXPECT_EQ(frames[2].Devices[int(ReplayDevice::LeftHand)].Flags, 0u);
  EXPECT_EQ(frames[1].Devices[int(ReplayDevice::RightHand)].Flags, 0u);
  EXPECT_TRUE(replay.Value.HasDevice[int(ReplayDevice::LeftHand)]);
  EXPECT_FALSE(replay.Value.HasDevice[int(ReplayDevice::Gaze)]);
  EXPECT_FALSE(replay.Value.HasJoints[0]);
  EXPECT_FALSE(ReplayTakeFrom(Take{}).Ok);
}

TEST(ReplayTake, TimesFallBetweenSamplesAndPosesFollowTheRule) {
  const ReplayTake replay = ReplayTakeFrom(ThreeSamples()).Value;
  struct Case {
    double Time;
    std::size_t Index;
    float HeadX;                     // interpolated when both samples hold the head
    float LeftZ;                     // held when the later sample lacks the controller
    XrSpaceLocationFlags HeadFlags;  // always the earlier sample's
  };
  const Case cases[] = {
      {-1.0, 0, 0.0f, 0.0f, kLocated},  // before the take: its first sample
      {0.025, 0, 0.25f, 0.25f, kLocated},
      {0.15, 1, 1.5f, 1.0f, kValid | XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT},
      {0.2001, 2, 2.0f, 0.0f, kLocated},
      {9.0, 2, 2.0f, 0.0f, kLocated},  // past the end: the last
  };
  std::size_t hint = 2;
  for (const Case& c : cases) {
    const ReplayPoint point = FindReplayPoint(replay, c.Time, hint);
    hint = point.Index;
    EXPECT_EQ(point.Index, c.Index) << c.Time;
    const ReplayLocation head = LocateReplayDevice(replay, point, ReplayDevice::Head);
    EXPECT_NEAR(head.Pose.position.x, c.HeadX, 1e-5) << c.Time;
    EXPECT_EQ(head.Flags, c.HeadFlags) << c.Time;
    const ReplayLocation left = LocateReplayDevice(replay, point, ReplayDevice::LeftHand);
    if (c.Index < 2) {
      EXPECT_NEAR(left.Pose.position.z, c.LeftZ, 1e-5) << c.Time;
    }
    EXPECT_EQ(ReplayInputsAt(replay, point).Buttons, c.Index == 1 ? ovrButton_A : 0u) << c.Time;
  }
}

TEST(ReplayTake, RotationsTakeTheShortestArc) {
  Take take = ThreeSamples();
  // A quarter turn about y, stored with a negative w: the same rotation as
  // its negation, so halfway is an eighth of a turn, not three eighths.
  const float s = std::sqrt(0.5f);
  take.Samples[1].TrackingState.HeadPose.ThePose.Orientation = {0.0f, -s, 0.0f, -s};
  const ReplayTake replay = ReplayTakeFrom(take).Value;
  const ReplayLocation head =
      LocateReplayDevice(replay, FindReplayPoint(replay, 0.05), ReplayDevice::Head);
  EXPECT_NEAR(std::fabs(head.Pose.orientation.w), std::cos(3.14159265 / 8), 1e-5);
}

TEST(ReplayTake, TimesComeFromTheRuntimeClockWhenItRisesSteadily) {
  Take take = ThreeSamples();
  take.Timing = {{500.0, 0.0f, 0u}, {500.125, 0.0f, 0u}, {500.25, 0.0f, 0u}};
  EXPECT_DOUBLE_EQ(ReplayTakeFrom(take).Value.Frames[2].Time, 0.25);
  take.Timing[2].RuntimeTime = 400.0;  // not rising: the recording clock
  EXPECT_NEAR(ReplayTakeFrom(take).Value.Frames[2].Time, 0.2, 1e-6);
}

TEST(ReplayTake, TheClockStartsLoopsAndHolds) {
  const ReplayTake replay = ReplayTakeFrom(ThreeSamples()).Value;  // 0.2 s long
  struct Case {
    ReplayClock Clock;
    double Seconds, Expected;
  };
  const Case cases[] = {
      {{0.0, false}, 0.05, 0.05}, {{0.1, false}, 0.05, 0.15}, {{0.0, false}, -1.0, 0.0},
      {{0.0, false}, 5.0, 5.0},  // past the end: FindReplayPoint holds the last
      {{0.0, true}, 0.25, 0.05},  {{0.15, true}, 0.1, 0.05},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(TakeTimeFor(replay, c.Clock, c.Seconds), c.Expected, 1e-6)
        << c.Clock.Start << " " << c.Clock.Loop << " " << c.Seconds;
}

}  // namespace
}  // namespace telvane
