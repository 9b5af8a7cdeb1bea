// The OpenXR link against a real runtime whose remote driver the test feeds:
// the runtime operations must return what was fed.
#include <gtest/gtest.h>

#include "tests/openxr/remote_feeder.h"
// The project's headers after the driver's.
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>

#include "runtime/openxr/openxr_link.h"
#include "runtime/openxr/openxr_link_state.h"
#include "runtime/ovr_api.h"
#include "runtime/runtime_link.h"
#include "runtime/start_params.h"
#include "runtime/virtual/virtual_link.h"
#include "tests/support/wait_for.h"

namespace telvane {
namespace {

using test::Feed;
using test::RemoteFeeder;
using test::RestingRemoteData;
using test::WaitFor;

// Allows for the float rounding that fed values pick up on their way through the runtime.
constexpr float kTolerance = 1e-5f;

// Absolute per-axis difference, strictly below kTolerance.
bool Near(const ovrVector3f& a, const xrt_vec3& b) {
  return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance &&
         std::fabs(a.z - b.z) < kTolerance;
}

// Compares orientation up to sign, and position directly. For example, a fed w of 0.9 returned as
// -0.9 gives sign -1, so each returned component is compared with the negated fed one. If either w
// is zero, the sign stays 1.
void ExpectPose(const ovrPosef& got, const xrt_pose& fed, const char* what) {
  SCOPED_TRACE(what);
  // A quaternion and its negation are the same rotation.
  const float sign = (got.Orientation.w * fed.orientation.w < 0.0f) ? -1.0f : 1.0f;
  EXPECT_NEAR(got.Orientation.x, sign * fed.orientation.x, kTolerance);
  EXPECT_NEAR(got.Orientation.y, sign * fed.orientation.y, kTolerance);
  EXPECT_NEAR(got.Orientation.z, sign * fed.orientation.z, kTolerance);
  EXPECT_NEAR(got.Orientation.w, sign * fed.orientation.w, kTolerance);
  EXPECT_NEAR(got.Position.x, fed.position.x, kTolerance);
  EXPECT_NEAR(got.Position.y, fed.position.y, kTolerance);
  EXPECT_NEAR(got.Position.z, fed.position.z, kTolerance);
}

// Scales to unit length. For example, (0.1, 0.2, 0, 1) has norm sqrt(1.05), about 1.0247, so w
// becomes about 0.9759.
xrt_quat Normalised(float x, float y, float z, float w) {
  const float n = std::sqrt(x * x + y * y + z * z + w * w);
  return xrt_quat{x / n, y / n, z / n, w / n};
}

// Builds the controller mask the link should report from the fed active flags: both active gives
// LTouch | RTouch, neither gives 0.
unsigned int ExpectedControllers(const r_remote_data& data) {
  unsigned int types = 0;
  if (data.left.active) types |= ovrControllerType_LTouch;
  if (data.right.active) types |= ovrControllerType_RTouch;
  return types;
}

// Each test starts the OpenXR link, creates a session and connects the feeder. TearDown undoes
// this in reverse and switches back to the virtual link, so later tests in the same process do not
// talk to the runtime.
class OpenXrLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The runtime's remote driver writes to feeders that may have hung up;
    // as in the program, a closed socket must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // The OpenXR link is selected before ovr_Initialize, which comes next.
    SelectRuntimeLink(OpenXrRuntimeLink());
    const ovrInitParams params = RuntimeStartParams();
    ASSERT_TRUE(OVR_SUCCESS(ovr_Initialize(&params))) << "the OpenXR runtime did not start";
    ovrGraphicsLuid luid{};
    ASSERT_TRUE(OVR_SUCCESS(ovr_Create(&session_, &luid)));
    ASSERT_NE(session_, nullptr);
    // The feeder connects last and is given 5 seconds, since the remote driver may still be
    // starting.
    ASSERT_TRUE(test::ConnectFeeder(feeder_, 5.0)) << "the remote driver is not listening";
  }

  void TearDown() override {
    // The feeder is closed before the session is destroyed and the runtime shut down.
    test::CloseFeeder(feeder_);
    ovr_Destroy(session_);
    ovr_Shutdown();
    SelectRuntimeLink(VirtualRuntimeLink());
  }

  // Feeds `data` and waits until the head is where it was sent.
  void FeedAndWait(const r_remote_data& data) {
    // A failed ASSERT here leaves only this helper; the test goes on, so later checks may report
    // further failures.
    ASSERT_TRUE(Feed(feeder_, data));
    ASSERT_TRUE(WaitFor([&] {
      // Asks for time 0.0 with latency marking off.
      const ovrTrackingState state = ovr_GetTrackingState(session_, 0.0, ovrFalse);
      return Near(state.HeadPose.ThePose.Position, data.head.center.position) &&
             ovr_GetConnectedControllerTypes(session_) == ExpectedControllers(data);
    })) << "the runtime never showed the fed head pose";
  }

  ovrSession session_ = nullptr;
  RemoteFeeder feeder_;
};

TEST_F(OpenXrLinkTest, SessionStartsAndDescribesTheHeadset) {
  // Waits until the headset is present and the session is focused, because the description is read
  // only after that.
  ASSERT_TRUE(WaitFor([&] {
    ovrSessionStatus status{};
    return OVR_SUCCESS(ovr_GetSessionStatus(session_, &status)) && status.HmdPresent &&
           OpenXrState().SessionState == XR_SESSION_STATE_FOCUSED;
  })) << "session state "
      << OpenXrState().SessionState;
  const ovrHmdDesc desc = ovr_GetHmdDesc(session_);
  EXPECT_GT(desc.Resolution.w, 0);
  EXPECT_GT(desc.Resolution.h, 0);
  EXPECT_GT(desc.DefaultEyeFov[0].LeftTan, 0.0f);
  EXPECT_GT(desc.DefaultEyeFov[0].RightTan, 0.0f);
  EXPECT_STRNE(desc.ProductName, "");
  EXPECT_STRNE(desc.Manufacturer, "");
  EXPECT_NE(std::string(ovr_GetVersionString()).find("OpenXR"), std::string::npos);
  // Asks for the left eye at pixel density 1.0, which must give the runtime's recommended width
  // for view 0.
  const ovrSizei size = ovr_GetFovTextureSize(session_, ovrEye_Left, desc.DefaultEyeFov[0], 1.0f);
  EXPECT_EQ(size.w, static_cast<int>(OpenXrState().Views[0].recommendedImageRectWidth));
}

// A scripted session: each step's poses, buttons, touches and axes must come
// back through the runtime operations as they were fed.
TEST_F(OpenXrLinkTest, ReturnsTheFedPosesButtonsAndAxes) {
  struct Step {
    xrt_pose Head, Left, Right;
    bool LeftA, LeftB, RightA, RightB, RightStickClick, LeftTriggerTouch, RightSystem;
    float LeftTrigger, RightTrigger, LeftSqueeze, RightSqueeze;
    xrt_vec2 LeftStick, RightStick;
  };
  // Every boolean flips between the two steps, so each button and touch is seen both pressed and
  // released.
  const Step steps[] = {
      {{Normalised(0.1f, 0.2f, 0.0f, 1.0f), {0.3f, 1.7f, -0.2f}},
       {Normalised(0.0f, 0.0f, 0.3f, 1.0f), {-0.25f, 1.1f, -0.4f}},
       {Normalised(0.2f, 0.0f, 0.0f, 1.0f), {0.35f, 1.2f, -0.45f}},
       true,
       false,
       false,
       true,
       false,
       true,
       false,
       0.25f,
       0.75f,
       0.5f,
       1.0f,
       {0.5f, -0.5f},
       {-1.0f, 0.125f}},
      {{Normalised(0.0f, -0.5f, 0.1f, 1.0f), {-1.25f, 1.5f, 0.75f}},
       {Normalised(0.3f, 0.3f, 0.3f, 1.0f), {-1.0f, 0.9f, 0.5f}},
       {Normalised(-0.1f, 0.4f, 0.0f, 1.0f), {-0.5f, 1.0f, 0.6f}},
       false,
       true,
       true,
       false,
       true,
       false,
       true,
       1.0f,
       0.0f,
       0.0f,
       0.375f,
       {0.0f, 1.0f},
       {0.25f, -0.75f}},
  };
  for (const Step& step : steps) {
    // Each step starts from resting data, so nothing fed in the previous step carries over.
    r_remote_data data = RestingRemoteData();
    data.head.center = step.Head;
    data.left.pose = step.Left;
    data.right.pose = step.Right;
    data.left.a_click = step.LeftA;
    data.left.b_click = step.LeftB;
    data.right.a_click = step.RightA;
    data.right.b_click = step.RightB;
    // Touching A is fed together with clicking A, so the expected touches below include A whenever
    // A is pressed.
    data.right.a_touch = step.RightA;
    data.right.thumbstick_click = step.RightStickClick;
    data.left.trigger_touch = step.LeftTriggerTouch;
    data.right.system_click = step.RightSystem;
    data.left.trigger_value.x = step.LeftTrigger;
    data.right.trigger_value.x = step.RightTrigger;
    data.left.squeeze_value.x = step.LeftSqueeze;
    data.right.squeeze_value.x = step.RightSqueeze;
    data.left.thumbstick = step.LeftStick;
    data.right.thumbstick = step.RightStick;
    FeedAndWait(data);

    const ovrTrackingState tracking = ovr_GetTrackingState(session_, 0.0, ovrFalse);
    ExpectPose(tracking.HeadPose.ThePose, step.Head, "head");
    ExpectPose(tracking.HandPoses[0].ThePose, step.Left, "left hand");
    ExpectPose(tracking.HandPoses[1].ThePose, step.Right, "right hand");
    // The head and both hands must report exactly orientation and position tracked, with no other
    // status bits.
    EXPECT_EQ(tracking.StatusFlags, ovrStatus_OrientationTracked | ovrStatus_PositionTracked);
    EXPECT_EQ(tracking.HandStatusFlags[0],
              ovrStatus_OrientationTracked | ovrStatus_PositionTracked);
    EXPECT_EQ(tracking.HandStatusFlags[1],
              ovrStatus_OrientationTracked | ovrStatus_PositionTracked);

    ovrInputState input{};
    ASSERT_TRUE(OVR_SUCCESS(ovr_GetInputState(session_, ovrControllerType_Touch, &input)));
    // The left controller's A and B come back as X and Y. The first step expects X | B; the second
    // expects Y | A | RThumb | Home.
    uint32_t buttons = 0;
    if (step.LeftA) buttons |= ovrButton_X;
    if (step.LeftB) buttons |= ovrButton_Y;
    if (step.RightA) buttons |= ovrButton_A;
    if (step.RightB) buttons |= ovrButton_B;
    if (step.RightStickClick) buttons |= ovrButton_RThumb;
    if (step.RightSystem) buttons |= ovrButton_Home;
    EXPECT_EQ(input.Buttons, buttons);
    // Only A and the left index trigger are ever fed as touched: the first step expects
    // LIndexTrigger and the second expects A.
    uint32_t touches = 0;
    if (step.RightA) touches |= ovrTouch_A;
    if (step.LeftTriggerTouch) touches |= ovrTouch_LIndexTrigger;
    EXPECT_EQ(input.Touches, touches);
    EXPECT_NEAR(input.IndexTrigger[0], step.LeftTrigger, kTolerance);
    EXPECT_NEAR(input.IndexTrigger[1], step.RightTrigger, kTolerance);
    EXPECT_NEAR(input.HandTrigger[0], step.LeftSqueeze, kTolerance);
    EXPECT_NEAR(input.HandTrigger[1], step.RightSqueeze, kTolerance);
    EXPECT_NEAR(input.Thumbstick[0].x, step.LeftStick.x, kTolerance);
    EXPECT_NEAR(input.Thumbstick[0].y, step.LeftStick.y, kTolerance);
    EXPECT_NEAR(input.Thumbstick[1].x, step.RightStick.x, kTolerance);
    EXPECT_NEAR(input.Thumbstick[1].y, step.RightStick.y, kTolerance);
    // Both controllers are active in every step, so the combined Touch type is reported.
    EXPECT_EQ(input.ControllerType, ovrControllerType_Touch);
  }
}

TEST_F(OpenXrLinkTest, ASwitchedOffControllerDisappears) {
  r_remote_data data = RestingRemoteData();
  data.right.a_click = true;
  data.right.trigger_value.x = 0.5f;
  FeedAndWait(data);
  // Switches the right controller off while the left stays active.
  data.right.active = false;
  data.head.center.position.x = 0.5f;  // marks the step as arrived
  FeedAndWait(data);

  // Only the left controller remains connected.
  EXPECT_EQ(ovr_GetConnectedControllerTypes(session_),
            static_cast<unsigned>(ovrControllerType_LTouch));
  const ovrTrackingState tracking = ovr_GetTrackingState(session_, 0.0, ovrFalse);
  // The right hand has no status bits left, while the left is still tracked.
  EXPECT_EQ(tracking.HandStatusFlags[1], 0u);
  EXPECT_NE(tracking.HandStatusFlags[0], 0u);
  ovrInputState input{};
  // Asking for the right controller alone now fails. Asking for Touch still succeeds, but it
  // reports LTouch and the right controller's A and trigger are cleared.
  EXPECT_TRUE(OVR_FAILURE(ovr_GetInputState(session_, ovrControllerType_RTouch, &input)));
  ASSERT_TRUE(OVR_SUCCESS(ovr_GetInputState(session_, ovrControllerType_Touch, &input)));
  EXPECT_EQ(input.Buttons & ovrButton_A, 0u);
  EXPECT_EQ(input.IndexTrigger[1], 0.0f);
  EXPECT_EQ(input.ControllerType, ovrControllerType_LTouch);
}

// What OpenXR does not expose reports "none" through the same operations.
TEST_F(OpenXrLinkTest, WhatOpenXrLacksReportsNone) {
  // Tracker count, performance HUD mode and boundary all report none or refuse.
  EXPECT_EQ(ovr_GetTrackerCount(session_), 0u);
  EXPECT_EQ(ovr_GetInt(session_, OVR_PERF_HUD_MODE, 0), 0);
  EXPECT_EQ(ovr_SetInt(session_, OVR_PERF_HUD_MODE, 2), ovrFalse);
  // Set to 7 first so the check proves the call wrote 0.
  int count = 7;
  ovr_GetBoundaryGeometry(session_, ovrBoundary_Outer, nullptr, &count);
  EXPECT_EQ(count, 0);
  ovrInputState input{};
  // All bits set first, so the check shows the failed call cleared the buttons.
  input.Buttons = 0xffffffff;
  EXPECT_TRUE(OVR_FAILURE(ovr_GetInputState(session_, ovrControllerType_Remote, &input)));
  EXPECT_EQ(input.Buttons, 0u);
  ovrTrackedDeviceType types[4] = {ovrTrackedDevice_Object0, ovrTrackedDevice_Object1,
                                   ovrTrackedDevice_Object2, ovrTrackedDevice_Object3};
  ovrPoseStatef poses[4];
  // Every byte is filled first, so zeros read back must have been written by the call.
  std::memset(poses, 0xff, sizeof(poses));
  ovr_GetDevicePoses(session_, types, 4, 0.0, poses);
  EXPECT_EQ(poses[0].ThePose.Position.x, 0.0f);
  EXPECT_EQ(poses[0].TimeInSeconds, 0.0);
}

// The runtime goes away mid-session (its calls report the instance lost):
// the link answers "none" from then on and says the runtime was lost.
TEST_F(OpenXrLinkTest, SurvivesTheRuntimeGoingAway) {
  FeedAndWait(RestingRemoteData());
  OpenXrLinkState& state = OpenXrState();
  // Replaces the link's LocateSpace with one that always reports the instance lost. This is done
  // after FeedAndWait, so the loss happens mid-session.
  state.Xr.LocateSpace = [](XrSpace, XrSpace, XrTime, XrSpaceLocation*) {
    return XR_ERROR_INSTANCE_LOST;
  };
  // The first tracking call after the swap already meets the loss and returns no tracked pose.
  const ovrTrackingState tracking = ovr_GetTrackingState(session_, 0.0, ovrFalse);
  EXPECT_EQ(tracking.StatusFlags, 0u);
  EXPECT_EQ(tracking.HeadPose.ThePose.Position.y, 0.0f);
  ovrSessionStatus status{};
  // The status call itself still succeeds; it reports the display lost and the headset absent.
  ASSERT_TRUE(OVR_SUCCESS(ovr_GetSessionStatus(session_, &status)));
  EXPECT_TRUE(status.DisplayLost);
  EXPECT_FALSE(status.HmdPresent);
  EXPECT_EQ(ovr_GetConnectedControllerTypes(session_), 0u);
  ovrInputState input{};
  EXPECT_TRUE(OVR_FAILURE(ovr_GetInputState(session_, ovrControllerType_Touch, &input)));
  // The headset description comes back empty once the runtime is lost.
  EXPECT_EQ(ovr_GetHmdDesc(session_).Resolution.w, 0);
  int count = 0;
  ovr_GetBoundaryGeometry(session_, ovrBoundary_PlayArea, nullptr, &count);
  EXPECT_EQ(count, 0);
}

TEST_F(OpenXrLinkTest, SurvivesTheRuntimeAnnouncingItsLoss) {
  FeedAndWait(RestingRemoteData());
  OpenXrLinkState& state = OpenXrState();
  // Replaces PollEvent so every poll returns a loss-pending event, which the status call below
  // reads.
  state.Xr.PollEvent = [](XrInstance, XrEventDataBuffer* event) {
    event->type = XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING;
    return XR_SUCCESS;
  };
  ovrSessionStatus status{};
  ASSERT_TRUE(OVR_SUCCESS(ovr_GetSessionStatus(session_, &status)));
  EXPECT_TRUE(status.DisplayLost);
  // Tracking stops as soon as the loss is announced, even though LocateSpace was left as it was.
  EXPECT_EQ(ovr_GetTrackingState(session_, 0.0, ovrFalse).StatusFlags, 0u);
}

}  // namespace
}  // namespace telvane
