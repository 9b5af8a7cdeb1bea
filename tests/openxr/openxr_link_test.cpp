// The OpenXR link against a real runtime whose remote driver the test feeds:
// the runtime operations must return what was fed.
#include <gtest/gtest.h>

#include "tests/openxr/remote_feeder.h"
// The project's headers after the driver's.
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "runtime/openxr/openxr_link.h"
#include "runtime/openxr/openxr_link_state.h"
#include "runtime/ovr_api.h"
#include "runtime/runtime_link.h"

namespace telvane {
namespace {

using test::Feed;
using test::RemoteFeeder;
using test::RestingRemoteData;

constexpr float kTolerance = 1e-5f;

// Waits until `done` holds, asking again every few milliseconds.
bool WaitFor(const std::function<bool()>& done, double seconds = 3.0) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool Near(const ovrVector3f& a, const xrt_vec3& b) {
  return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance &&
         std::fabs(a.z - b.z) < kTolerance;
}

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

xrt_quat Normalised(float x, float y, float z, float w) {
  const float n = std::sqrt(x * x + y * y + z * z + w * w);
  return xrt_quat{x / n, y / n, z / n, w / n};
}

class OpenXrLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SelectRuntimeLink(OpenXrRuntimeLink());
    ovrInitParams params{};
    params.Flags = ovrInit_Invisible;
    params.RequestedMinorVersion = 26;
    ASSERT_TRUE(OVR_SUCCESS(ovr_Initialize(&params))) << "the OpenXR runtime did not start";
    ovrGraphicsLuid luid{};
    ASSERT_TRUE(OVR_SUCCESS(ovr_Create(&session_, &luid)));
    ASSERT_NE(session_, nullptr);
    ASSERT_TRUE(test::ConnectFeeder(feeder_, 5.0)) << "the remote driver is not listening";
  }

  void TearDown() override {
    test::CloseFeeder(feeder_);
    ovr_Destroy(session_);
    ovr_Shutdown();
    SelectRuntimeLink(VirtualRuntimeLink());
  }

  // Feeds `data` and waits until the head is where it was sent.
  void FeedAndWait(const r_remote_data& data) {
    ASSERT_TRUE(Feed(feeder_, data));
    ASSERT_TRUE(WaitFor([&] {
      const ovrTrackingState state = ovr_GetTrackingState(session_, 0.0, ovrFalse);
      return Near(state.HeadPose.ThePose.Position, data.head.center.position) &&
             (ovr_GetConnectedControllerTypes(session_) & ovrControllerType_Touch) ==
                 ((data.left.active ? ovrControllerType_LTouch : 0u) |
                  (data.right.active ? ovrControllerType_RTouch : 0u));
    })) << "the runtime never showed the fed head pose";
  }

  ovrSession session_ = nullptr;
  RemoteFeeder feeder_;
};

TEST_F(OpenXrLinkTest, SessionStartsAndDescribesTheHeadset) {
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
  const ovrSizei size = ovr_GetFovTextureSize(session_, ovrEye_Left, desc.DefaultEyeFov[0], 1.0f);
  EXPECT_EQ(size.w, static_cast<int>(OpenXrState().Views[0].recommendedImageRectWidth));
}

}  // namespace
}  // namespace telvane
