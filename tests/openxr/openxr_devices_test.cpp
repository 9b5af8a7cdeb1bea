// The OpenXR link's extra devices against the test runtime: both hands'
// joints as its remote driver tracks them (curling the fingers the feeder
// sends), every device of its list with a name, and the extensions it does
// not offer named for the window. The struct layout of the device list
// extension is checked against the runtime's own header.
#include <gtest/gtest.h>

#include "tests/openxr/remote_feeder.h"
// The project's headers after the driver's.
#include TELVANE_XDEV_SPACE_HEADER

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>

#include "records/hand_joints.h"
#include "runtime/openxr/openxr_link.h"
#include "runtime/openxr/xdev_space.h"
#include "runtime/ovr_api.h"
#include "runtime/runtime_link.h"
#include "runtime/start_params.h"
#include "runtime/tracked_devices.h"
#include "runtime/virtual/virtual_link.h"

namespace telvane {
namespace {

static_assert(sizeof(telvane::XrXDevPropertiesMNDX) == sizeof(::XrXDevPropertiesMNDX));
static_assert(offsetof(telvane::XrXDevPropertiesMNDX, canCreateSpace) ==
              offsetof(::XrXDevPropertiesMNDX, canCreateSpace));
static_assert(sizeof(telvane::XrCreateXDevSpaceInfoMNDX) == sizeof(::XrCreateXDevSpaceInfoMNDX));
static_assert(offsetof(telvane::XrCreateXDevSpaceInfoMNDX, offset) ==
              offsetof(::XrCreateXDevSpaceInfoMNDX, offset));
static_assert(telvane::kTypeCreateXDevSpaceInfo == XR_TYPE_CREATE_XDEV_SPACE_INFO_MNDX);
static_assert(telvane::kTypeXDevProperties == XR_TYPE_XDEV_PROPERTIES_MNDX);
static_assert(telvane::kTypeGetXDevInfo == XR_TYPE_GET_XDEV_INFO_MNDX);
static_assert(telvane::kTypeCreateXDevListInfo == XR_TYPE_CREATE_XDEV_LIST_INFO_MNDX);

using test::RestingRemoteData;

float Distance(const ovrVector3f& a, const ovrVector3f& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

class OpenXrDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);
    SelectRuntimeLink(OpenXrRuntimeLink());
    const ovrInitParams params = RuntimeStartParams();
    ASSERT_TRUE(OVR_SUCCESS(ovr_Initialize(&params))) << "the OpenXR runtime did not start";
    ovrGraphicsLuid luid{};
    ASSERT_TRUE(OVR_SUCCESS(ovr_Create(&session_, &luid)));
    ASSERT_TRUE(test::ConnectFeeder(feeder_, 5.0)) << "the remote driver is not listening";
  }

  void TearDown() override {
    test::CloseFeeder(feeder_);
    ovr_Destroy(session_);
    ovr_Shutdown();
    SelectRuntimeLink(VirtualRuntimeLink());
  }

  DeviceReadings Read() {
    DeviceReadings readings{};
    ReadTrackedDevices(session_, 0.0, readings);
    return readings;
  }

  // Feeds data until the readings satisfy done (the driver takes a moment).
  template <typename Done>
  DeviceReadings FeedUntil(const r_remote_data& data, Done done) {
    DeviceReadings readings{};
    for (int attempt = 0; attempt < 300; ++attempt) {
      EXPECT_TRUE(test::Feed(feeder_, data));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ovrInputState input{};
      ovr_GetInputState(session_, ovrControllerType_Touch, &input);  // syncs the actions
      readings = Read();
      if (done(readings)) break;
    }
    return readings;
  }

  ovrSession session_ = nullptr;
  test::RemoteFeeder feeder_;
};

TEST_F(OpenXrDevicesTest, BothHandsJointsFollowTheFedCurls) {
  DeviceReadings readings = Read();
  ASSERT_TRUE(readings.HasHands) << "hand tracking is not offered: " << readings.Unavailable;
  EXPECT_EQ(std::string(readings.Unavailable).find("XR_EXT_hand_tracking"), std::string::npos);

  r_remote_data data = RestingRemoteData();
  data.left.hand_tracking_active = true;
  data.right.hand_tracking_active = true;
  float reach[2] = {0.0f, 0.0f};  // the left index tip's distance to the wrist, open and curled
  for (int curled = 0; curled < 2; ++curled) {
    for (float& curl : data.left.hand_curl) curl = curled != 0 ? 1.0f : 0.0f;
    readings = FeedUntil(data, [&](const DeviceReadings& r) {
      if (!r.Hands[0].Active) return false;
      const float d = Distance(r.Hands[0].Joints[10].Pose.Position,
                               r.Hands[0].Joints[kHandWristJoint].Pose.Position);
      return curled == 0 ? d > 0.1f : d < 0.1f;
    });
    ASSERT_TRUE(readings.Hands[0].Active);
    ASSERT_TRUE(readings.Hands[1].Active);
    for (int joint = 0; joint < kHandJointCount; ++joint) {
      const DeviceLocation& l = readings.Hands[0].Joints[joint];
      EXPECT_NE(l.Flags & kDevicePositionValid, 0u) << kHandJointNames[joint];
      EXPECT_GT(l.Radius, 0.0f) << kHandJointNames[joint];
    }
    reach[curled] = Distance(readings.Hands[0].Joints[10].Pose.Position,
                             readings.Hands[0].Joints[kHandWristJoint].Pose.Position);
  }
  EXPECT_GT(reach[0], reach[1] + 0.03f);

  // Hand tracking switched off: the hand is no longer tracked.
  data.left.hand_tracking_active = false;
  readings = FeedUntil(data, [](const DeviceReadings& r) { return !r.Hands[0].Active; });
  EXPECT_FALSE(readings.Hands[0].Active);
}

TEST_F(OpenXrDevicesTest, EveryDeviceOfTheRuntimesListHasANameAndAPose) {
  DeviceReadings readings = Read();
  if (std::string(readings.Unavailable).find("XR_MNDX_xdev_space") != std::string::npos) {
    GTEST_SKIP() << "the runtime does not offer XR_MNDX_xdev_space";
  }
  // Which extensions the runtime lacks, for the record of what was tried.
  RecordProperty("unavailable", readings.Unavailable);
  readings = FeedUntil(RestingRemoteData(), [](const DeviceReadings& r) { return r.Count > 0; });
  ASSERT_GT(readings.Count, 0u);
  bool headFound = false;
  for (uint32_t i = 0; i < readings.Count; ++i) {
    const DeviceReading& device = readings.Devices[i];
    EXPECT_NE(device.Name[0], '\0') << i;
    EXPECT_EQ(device.Kind, DeviceKind::Tracker);
    // The fed head stands 1.6 m up: one of the devices is there.
    if ((device.Location.Flags & kDevicePositionValid) != 0 &&
        std::abs(device.Location.Pose.Position.y - 1.6f) < 1e-3f &&
        std::abs(device.Location.Pose.Position.x) < 1e-3f) {
      headFound = true;
    }
  }
  EXPECT_TRUE(headFound);
}

}  // namespace
}  // namespace telvane
