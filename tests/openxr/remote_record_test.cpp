// The remote driver's record as the output layer writes it, byte for byte
// against the same record filled through the driver's own header.
#include "tests/openxr/remote_feeder.h"
// The project's headers after the driver's.
#include <gtest/gtest.h>

#include <cstring>

#include "output/remote_record.h"

namespace telvane {
namespace {

// The encoder's size and offset constants must match the driver's struct at compile time, so a
// layout change on either side fails the build before the byte comparison runs.
static_assert(sizeof(r_remote_data) == kRemoteRecordSize);
static_assert(offsetof(r_remote_data, head.center) == kRemoteHeadPoseOffset);
static_assert(offsetof(r_remote_data, left) == kRemoteLeftOffset);
static_assert(offsetof(r_remote_data, right) == kRemoteRightOffset);

// Every component differs from the base by a distinct step, so swapped fields give different
// bytes. Pose(2.0f) has orientation 2.1, 2.2, 2.3, 2.4 and position 2.5, 2.6, 2.7. It is not a
// unit quaternion; only copying is tested.
ovrPosef Pose(float base) {
  ovrPosef pose{};
  pose.Orientation = {base + 0.1f, base + 0.2f, base + 0.3f, base + 0.4f};
  pose.Position = {base + 0.5f, base + 0.6f, base + 0.7f};
  return pose;
}

// Copies field by field, quaternion in x, y, z, w order and then position, with no conversion.
xrt_pose XrtPose(const ovrPosef& pose) {
  return {{pose.Orientation.x, pose.Orientation.y, pose.Orientation.z, pose.Orientation.w},
          {pose.Position.x, pose.Position.y, pose.Position.z}};
}

TEST(RemoteRecord, MatchesTheDriversOwnLayout) {
  struct Case {
    const char* Name;
    uint32_t Buttons, Touches;
    bool LeftTracked, RightTracked;
  };
  const Case cases[] = {
      {"nothing pressed", 0, 0, true, true},
      {"left buttons", ovrButton_X | ovrButton_Y | ovrButton_LThumb | ovrButton_Enter,
       ovrTouch_X | ovrTouch_Y | ovrTouch_LThumb | ovrTouch_LIndexTrigger, true, true},
      {"right buttons", ovrButton_A | ovrButton_B | ovrButton_RThumb | ovrButton_Home,
       ovrTouch_A | ovrTouch_B | ovrTouch_RThumb | ovrTouch_RIndexTrigger, true, true},
      {"right hand lost", ovrButton_A, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    OutputFrame frame;
    // Status 3 is the orientation and position tracked bits together; 0 marks a hand as lost.
    frame.DeviceCount = 3;
    frame.Devices[0] = {OutputDeviceKind::Head, 0, Pose(1.0f), 3};
    frame.Devices[1] = {OutputDeviceKind::LeftHand, 0, Pose(2.0f), c.LeftTracked ? 3u : 0u};
    frame.Devices[2] = {OutputDeviceKind::RightHand, 0, Pose(3.0f), c.RightTracked ? 3u : 0u};
    frame.TouchButtons = c.Buttons;
    frame.TouchTouches = c.Touches;
    frame.Thumbstick[0] = {0.25f, -0.5f};
    frame.Thumbstick[1] = {-0.75f, 1.0f};
    frame.IndexTrigger[0] = 0.125f;
    frame.IndexTrigger[1] = 0.375f;
    frame.HandTrigger[0] = 0.625f;
    frame.HandTrigger[1] = 0.875f;

    r_remote_data expected;
    // memset also clears the padding bytes, which value-initialisation need not, so the byte loop
    // checks that the encoder leaves padding zero.
    std::memset(&expected, 0, sizeof(expected));
    expected.header = R_HEADER_VALUE;
    expected.head.center = XrtPose(Pose(1.0f));
    r_remote_controller_data* hands[2] = {&expected.left, &expected.right};
    const bool tracked[2] = {c.LeftTracked, c.RightTracked};
    for (int hand = 0; hand < 2; ++hand) {
      r_remote_controller_data& h = *hands[hand];
      // A lost hand is expected at the identity pose and inactive, but its triggers and stick, set
      // below without condition, are still expected as fed.
      h.pose = tracked[hand] ? XrtPose(Pose(2.0f + hand)) : xrt_pose{{0, 0, 0, 1}, {0, 0, 0}};
      h.active = tracked[hand];
      h.trigger_value.x = frame.IndexTrigger[hand];
      h.squeeze_value.x = frame.HandTrigger[hand];
      h.thumbstick = {frame.Thumbstick[hand].x, frame.Thumbstick[hand].y};
    }
    // The left controller's X and Y go into the driver's a and b fields and Enter into system; the
    // right uses A, B and Home the same way.
    expected.left.a_click = (c.Buttons & ovrButton_X) != 0;
    expected.left.b_click = (c.Buttons & ovrButton_Y) != 0;
    expected.left.thumbstick_click = (c.Buttons & ovrButton_LThumb) != 0;
    expected.left.system_click = (c.Buttons & ovrButton_Enter) != 0;
    expected.left.a_touch = (c.Touches & ovrTouch_X) != 0;
    expected.left.b_touch = (c.Touches & ovrTouch_Y) != 0;
    expected.left.thumbstick_touch = (c.Touches & ovrTouch_LThumb) != 0;
    expected.left.trigger_touch = (c.Touches & ovrTouch_LIndexTrigger) != 0;
    expected.right.a_click = (c.Buttons & ovrButton_A) != 0;
    expected.right.b_click = (c.Buttons & ovrButton_B) != 0;
    expected.right.thumbstick_click = (c.Buttons & ovrButton_RThumb) != 0;
    expected.right.system_click = (c.Buttons & ovrButton_Home) != 0;
    expected.right.a_touch = (c.Touches & ovrTouch_A) != 0;
    expected.right.b_touch = (c.Touches & ovrTouch_B) != 0;
    expected.right.thumbstick_touch = (c.Touches & ovrTouch_RThumb) != 0;
    expected.right.trigger_touch = (c.Touches & ovrTouch_RIndexTrigger) != 0;

    const RemoteRecord record = EncodeRemoteRecord(frame);
    // Compares byte by byte so that each differing byte, padding included, is reported with its
    // offset.
    for (std::size_t i = 0; i < kRemoteRecordSize; ++i) {
      EXPECT_EQ(record[i], reinterpret_cast<const unsigned char*>(&expected)[i]) << "byte " << i;
    }
  }
}

// A tracked hand's velocities: the linear one as it is, the angular one in
// the controller's own axes, as the driver takes it.
TEST(RemoteRecord, CarriesTheHandsVelocities) {
  // Only the head and the left hand are given; nothing here reads the right hand's part of the
  // record.
  OutputFrame frame;
  frame.DeviceCount = 2;
  frame.Devices[0] = {OutputDeviceKind::Head, 0, Pose(1.0f), 3};
  // Turned a quarter about y: the room's x is the controller's z.
  const ovrPosef turned{{0.0f, 0.70710677f, 0.0f, 0.70710677f}, {0.1f, 1.0f, -0.3f}};
  // Linear velocity (0.5, 0, -0.25) and angular velocity (1, 0, 0), both in room axes.
  frame.Devices[1] = {OutputDeviceKind::LeftHand, 0, turned, 3, {0.5f, 0.0f, -0.25f},
                      {1.0f, 0.0f, 0.0f}};
  const RemoteRecord record = EncodeRemoteRecord(frame);
  xrt_vec3 linear{}, angular{};
  // The record is raw bytes, so each velocity is copied out at the driver's own field offset.
  std::memcpy(&linear, record.data() + offsetof(r_remote_data, left.linear_velocity),
              sizeof linear);
  std::memcpy(&angular, record.data() + offsetof(r_remote_data, left.angular_velocity),
              sizeof angular);
  // The linear velocity passes through unrotated, so exact equality holds.
  EXPECT_EQ(linear.x, 0.5f);
  EXPECT_EQ(linear.z, -0.25f);
  // The angular velocity is rotated by the inverse orientation: with q = (0, 0.7071, 0, 0.7071),
  // the room's (1, 0, 0) becomes (0, 0, 1), checked within 1e-6 to allow for float rounding.
  EXPECT_NEAR(angular.x, 0.0f, 1e-6f);
  EXPECT_NEAR(angular.y, 0.0f, 1e-6f);
  EXPECT_NEAR(angular.z, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace telvane
