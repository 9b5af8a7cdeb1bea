// A take replayed into the runtime's remote driver, read back through the
// OpenXR link sample by sample: each sample's poses, tracking losses, every
// button and touch, triggers and sticks come back as the take holds them,
// as far as the driver can carry them.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <string>
#include <vector>

#include "output/output_frame.h"
#include "output/remote_feed.h"
#include "runtime/openxr/openxr_link.h"
#include "runtime/ovr_api.h"
#include "runtime/runtime_link.h"
#include "runtime/start_params.h"
#include "runtime/virtual/virtual_link.h"
#include "takes/take_file.h"
#include "tests/support/take_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"

namespace telvane {
namespace {

// Both tracked bits together: what the head always reports, and what a controller that is on
// reports.
constexpr uint32_t kTracked = ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
// Buttons and touches are split by hand so that ExpectedOf can keep only the bits of a controller
// that is on.
constexpr uint32_t kLeftButtons = ovrButton_X | ovrButton_Y | ovrButton_LThumb | ovrButton_Enter;
constexpr uint32_t kRightButtons = ovrButton_A | ovrButton_B | ovrButton_RThumb | ovrButton_Home;
constexpr uint32_t kLeftTouches =
    ovrTouch_X | ovrTouch_Y | ovrTouch_LThumb | ovrTouch_LIndexTrigger;
constexpr uint32_t kRightTouches =
    ovrTouch_A | ovrTouch_B | ovrTouch_RThumb | ovrTouch_RIndexTrigger;
// Absolute tolerance for float values that pass through the driver and the OpenXR runtime.
constexpr float kTolerance = 1e-5f;

// A rotation of angle radians about y in half-angle form: sine in y, cosine in w.
ovrPosef Pose(float angle, float x, float y, float z) {
  ovrPosef pose{};
  pose.Orientation = {0.0f, std::sin(angle / 2), 0.0f, std::cos(angle / 2)};
  pose.Position = {x, y, z};
  return pose;
}

// Each sample presses one button and touches one sensor (then all of them
// at once), and the hands lose tracking in turn: the left its position only,
// the right entirely, then both entirely.
std::vector<TrackingSample> TakeWithLossesAndEveryButton() {
  // Ten entries cycle over the samples: sample 8 presses every button, sample 9 none, and sample
  // 10 starts again with X.
  const uint32_t buttons[] = {ovrButton_X,
                              ovrButton_Y,
                              ovrButton_LThumb,
                              ovrButton_Enter,
                              ovrButton_A,
                              ovrButton_B,
                              ovrButton_RThumb,
                              ovrButton_Home,
                              kLeftButtons | kRightButtons,
                              0};
  const uint32_t touches[] = {
      ovrTouch_X, ovrTouch_Y,      ovrTouch_LThumb,        ovrTouch_LIndexTrigger,       ovrTouch_A,
      ovrTouch_B, ovrTouch_RThumb, ovrTouch_RIndexTrigger, kLeftTouches | kRightTouches, 0};
  // Loss patterns as (left, right): both tracked, left with orientation only, right lost, both
  // lost.
  const uint32_t losses[][2] = {
      {kTracked, kTracked}, {ovrStatus_OrientationTracked, kTracked}, {kTracked, 0}, {0, 0}};
  std::vector<TrackingSample> samples = EvenlyTimedSamples(40, 90.0f);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    TrackingSample& s = samples[i];
    const float f = static_cast<float>(i);
    s.TouchButtons = buttons[i % std::size(buttons)];
    s.TouchTouches = touches[i % std::size(touches)];
    ovrTrackingState& tracking = s.TrackingState;
    // Each sample's head stands somewhere else: it tells which one arrived.
    tracking.HeadPose.ThePose = Pose(0.05f * f, 0.01f * f, 1.6f, -0.02f * f);
    tracking.StatusFlags = kTracked;
    for (int hand = 0; hand < 2; ++hand) {
      const float side = hand == 0 ? -1.0f : 1.0f;
      tracking.HandPoses[hand].ThePose =
          Pose(0.1f * f * side, 0.3f * side, 1.1f + 0.01f * f, -0.4f);
      tracking.HandPoses[hand].LinearVelocity = {0.5f * side, 0.0f, 0.1f};
      tracking.HandPoses[hand].AngularVelocity = {0.0f, 1.5f * side, 0.0f};
      // i / 3 holds each loss pattern for three samples: samples 0–2 both tracked, 3–5 left with
      // orientation only, 6–8 right lost, 9–11 both lost, and the cycle repeats from 12.
      tracking.HandStatusFlags[hand] = losses[(i / 3) % std::size(losses)][hand];
      // The index trigger rises by 0.025 per sample and the hand trigger falls, so a stale sample
      // shows a different value.
      s.IndexTrigger[hand] = 0.025f * f;
      s.HandTrigger[hand] = 1.0f - 0.025f * f;
      // The stick circles as f grows, with x mirrored between the hands.
      s.Thumbstick[hand] = {std::cos(0.3f * f) * side, std::sin(0.3f * f)};
    }
  }
  return samples;
}

// What the runtime reports for a replayed sample: the driver knows only a
// controller that is on (tracked whole) or off, and reports no input of a
// controller that is off.
struct Expected {
  // Zero for a controller that is off and kTracked for one that is on, whatever partial flags the
  // take held.
  uint32_t HandFlags[2];
  uint32_t Buttons, Touches;
  unsigned int Controllers;
};

// Any nonzero hand status, even orientation only, counts as on and is expected back fully tracked
// with its own hand's bits. A zero status leaves that hand's flags, bits and controller type
// cleared. For example, {ovrStatus_OrientationTracked, kTracked} expects both hands as kTracked
// and both controller types.
Expected ExpectedOf(const TrackingSample& s) {
  Expected e{};
  const uint32_t handButtons[2] = {kLeftButtons, kRightButtons};
  const uint32_t handTouches[2] = {kLeftTouches, kRightTouches};
  for (int hand = 0; hand < 2; ++hand) {
    if (s.TrackingState.HandStatusFlags[hand] == 0) continue;
    e.HandFlags[hand] = kTracked;
    e.Buttons |= s.TouchButtons & handButtons[hand];
    e.Touches |= s.TouchTouches & handTouches[hand];
    e.Controllers |= hand == 0 ? ovrControllerType_LTouch : ovrControllerType_RTouch;
  }
  return e;
}

bool Near(const ovrVector3f& a, const ovrVector3f& b) {
  return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance &&
         std::fabs(a.z - b.z) < kTolerance;
}

void ExpectPose(const ovrPosef& got, const ovrPosef& fed, const char* what) {
  SCOPED_TRACE(what);
  // q and -q are the same rotation, so when the w signs differ the fed quaternion is negated
  // before comparing, and a sign flip along the way still matches.
  const float sign = (got.Orientation.w * fed.Orientation.w < 0.0f) ? -1.0f : 1.0f;
  EXPECT_NEAR(got.Orientation.x, sign * fed.Orientation.x, kTolerance);
  EXPECT_NEAR(got.Orientation.y, sign * fed.Orientation.y, kTolerance);
  EXPECT_NEAR(got.Orientation.z, sign * fed.Orientation.z, kTolerance);
  EXPECT_NEAR(got.Orientation.w, sign * fed.Orientation.w, kTolerance);
  EXPECT_TRUE(Near(got.Position, fed.Position)) << "position differs";
}

class ReplayFidelityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ignoring SIGPIPE keeps a write to a closed feed socket from ending the test process.
    std::signal(SIGPIPE, SIG_IGN);
    // The OpenXR link must be selected before ovr_Initialize; TearDown restores the virtual link
    // for any later tests.
    SelectRuntimeLink(OpenXrRuntimeLink());
    const ovrInitParams params = RuntimeStartParams();
    ASSERT_TRUE(OVR_SUCCESS(ovr_Initialize(&params))) << "the OpenXR runtime did not start";
    ovrGraphicsLuid luid{};
    ASSERT_TRUE(OVR_SUCCESS(ovr_Create(&session_, &luid)));
    ASSERT_NE(session_, nullptr);
    // Connects to the driver's port on loopback, allowing 5 s for it to accept once the runtime
    // has started.
    const Result<> opened = OpenRemoteFeed(feed_, {"127.0.0.1", 4242}, 5.0);
    ASSERT_TRUE(opened.Ok) << opened.Error;
  }

  void TearDown() override {
    // Closes in the reverse order of SetUp: the feed first, then the session, then the runtime.
    CloseRemoteFeed(feed_);
    ovr_Destroy(session_);
    ovr_Shutdown();
    SelectRuntimeLink(VirtualRuntimeLink());
  }

  ovrSession session_ = nullptr;
  RemoteFeed feed_;
};

TEST_F(ReplayFidelityTest, ATakeWithLossesAndEveryButtonComesBackSampleBySample) {
  // Through a take file, as "telvane replay" reads it.
  TempFolder folder("replay-fidelity");
  const std::string path = folder / "take.telvane";
  // The samples are written to a take file and read back, so what is fed has passed through the
  // take format.
  ASSERT_TRUE(WriteTake(path, ExampleTakeInfo(), TakeWithLossesAndEveryButton()).Ok);
  Take take;
  ASSERT_TRUE(ReadTake(path, take).Ok);

  for (std::size_t i = 0; i < take.Samples.size(); ++i) {
    SCOPED_TRACE("sample " + std::to_string(i));
    const TrackingSample& sample = take.Samples[i];
    const Expected expected = ExpectedOf(sample);
    // Each sample is fed once and the driver keeps only the latest, so the runtime is polled until
    // it shows this one.
    ASSERT_TRUE(FeedRemoteFrame(feed_, FrameFromSample(sample)).Ok);
    ovrTrackingState got{};
    ovrInputState input{};
    // Until the runtime shows this sample: its head, its controllers where
    // they are (a controller switched on again takes a frame to be located)
    // and its buttons.
    const auto handsArrived = [&] {
      for (int hand = 0; hand < 2; ++hand) {
        // Flags must match exactly, so a hand still showing the previous sample's on or off state
        // keeps the wait going.
        if (got.HandStatusFlags[hand] != expected.HandFlags[hand]) return false;
        if (expected.HandFlags[hand] != 0 &&
            !Near(got.HandPoses[hand].ThePose.Position,
                  sample.TrackingState.HandPoses[hand].ThePose.Position))
          return false;
      }
      return true;
    };
    const bool arrived = test::WaitFor([&] {
      // Polled fresh on each try. input is reset first so that a failed ovr_GetInputState leaves
      // zeros rather than the previous try's values.
      got = ovr_GetTrackingState(session_, 0.0, ovrFalse);
      input = ovrInputState{};
      ovr_GetInputState(session_, ovrControllerType_Touch, &input);
      // Head position identifies the sample, since every sample puts the head somewhere else.
      // Controllers, buttons and touches must also match before the values are checked.
      return Near(got.HeadPose.ThePose.Position, sample.TrackingState.HeadPose.ThePose.Position) &&
             handsArrived() && ovr_GetConnectedControllerTypes(session_) == expected.Controllers &&
             input.Buttons == expected.Buttons && input.Touches == expected.Touches;
    });
    EXPECT_TRUE(arrived) << "hand flags " << got.HandStatusFlags[0] << " " << got.HandStatusFlags[1]
                         << ", buttons " << input.Buttons << " (take " << sample.TouchButtons
                         << "), touches " << input.Touches << " (take " << sample.TouchTouches
                         << "), controllers " << ovr_GetConnectedControllerTypes(session_);
    // A sample that never arrived has only stale values, so its detailed checks are skipped.
    if (!arrived) continue;
    ExpectPose(got.HeadPose.ThePose, sample.TrackingState.HeadPose.ThePose, "head");
    EXPECT_EQ(got.StatusFlags, kTracked);
    for (int hand = 0; hand < 2; ++hand) {
      SCOPED_TRACE(hand == 0 ? "left hand" : "right hand");
      EXPECT_EQ(got.HandStatusFlags[hand], expected.HandFlags[hand]);
      // A controller that is off reports no pose or input, so nothing more is compared for it.
      if (expected.HandFlags[hand] == 0) continue;
      ExpectPose(got.HandPoses[hand].ThePose, sample.TrackingState.HandPoses[hand].ThePose, "pose");
      EXPECT_NEAR(input.IndexTrigger[hand], sample.IndexTrigger[hand], kTolerance);
      EXPECT_NEAR(input.HandTrigger[hand], sample.HandTrigger[hand], kTolerance);
      EXPECT_NEAR(input.Thumbstick[hand].x, sample.Thumbstick[hand].x, kTolerance);
      EXPECT_NEAR(input.Thumbstick[hand].y, sample.Thumbstick[hand].y, kTolerance);
    }
  }
}

}  // namespace
}  // namespace telvane
