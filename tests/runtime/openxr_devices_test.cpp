// The OpenXR link's device extensions without a runtime: which are enabled
// and what the window is told is missing, the tracker roles, and how a
// located space becomes a device location.
#include "runtime/openxr/openxr_devices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/openxr/tracker_roles.h"

namespace telvane {
namespace {

// Enabled extensions are appended in a fixed order, whatever order they were offered in. In the
// second row the xdev space extension is offered first but enabled last. An unknown name such as
// XR_KHR_other is ignored. Unavailable names each missing extension in that same fixed order, with
// a readable description before it.
TEST(OpenXrDeviceExtensions, EnablesWhatIsListedAndNamesTheRest) {
  struct Case {
    std::vector<std::string> Offered;
    std::vector<std::string> Enabled;
    const char* Unavailable;
  };
  const Case cases[] = {
      {{},
       {},
       "hand tracking (XR_EXT_hand_tracking), eye gaze (XR_EXT_eye_gaze_interaction), trackers "
       "by role (XR_HTCX_vive_tracker_interaction), every tracked device (XR_MNDX_xdev_space)"},
      {{"XR_MNDX_xdev_space", "XR_EXT_hand_tracking", "XR_KHR_other"},
       {"XR_EXT_hand_tracking", "XR_MNDX_xdev_space"},
       "eye gaze (XR_EXT_eye_gaze_interaction), trackers by role "
       "(XR_HTCX_vive_tracker_interaction)"},
      {{"XR_EXT_hand_tracking", "XR_EXT_eye_gaze_interaction", "XR_HTCX_vive_tracker_interaction",
        "XR_MNDX_xdev_space"},
       {"XR_EXT_hand_tracking", "XR_EXT_eye_gaze_interaction", "XR_HTCX_vive_tracker_interaction",
        "XR_MNDX_xdev_space"},
       ""},
  };
  for (const Case& c : cases) {
    OpenXrDevices devices;
    // The list starts with one entry, which must stay first. That shows ChooseDeviceExtensions
    // only appends, so indices below are offset by one.
    std::vector<const char*> enabled = {"XR_MND_headless"};
    ChooseDeviceExtensions(c.Offered, devices, enabled);
    ASSERT_EQ(enabled.size(), c.Enabled.size() + 1);
    for (std::size_t i = 0; i < c.Enabled.size(); ++i) EXPECT_EQ(enabled[i + 1], c.Enabled[i]);
    EXPECT_EQ(devices.Unavailable, c.Unavailable);
    // In these three rows hand tracking is offered exactly when more than one name is offered.
    // This shortcut holds only for these rows.
    EXPECT_EQ(devices.HandTracking, c.Offered.size() > 1);
  }
}

// Each of the 13 role paths maps to a readable role name. An empty role, an unknown role, a
// non-tracker path and an empty string all give empty text.
TEST(TrackerRoles, EveryRolePathHasItsText) {
  struct Case {
    const char* Path;
    const char* Text;
  };
  const Case cases[] = {
      {"/user/vive_tracker_htcx/role/handheld_object", "handheld object"},
      {"/user/vive_tracker_htcx/role/left_foot", "left foot"},
      {"/user/vive_tracker_htcx/role/right_foot", "right foot"},
      {"/user/vive_tracker_htcx/role/left_shoulder", "left shoulder"},
      {"/user/vive_tracker_htcx/role/right_shoulder", "right shoulder"},
      {"/user/vive_tracker_htcx/role/left_elbow", "left elbow"},
      {"/user/vive_tracker_htcx/role/right_elbow", "right elbow"},
      {"/user/vive_tracker_htcx/role/left_knee", "left knee"},
      {"/user/vive_tracker_htcx/role/right_knee", "right knee"},
      {"/user/vive_tracker_htcx/role/waist", "waist"},
      {"/user/vive_tracker_htcx/role/chest", "chest"},
      {"/user/vive_tracker_htcx/role/camera", "camera"},
      {"/user/vive_tracker_htcx/role/keyboard", "keyboard"},
      // Not roles: no text.
      {"/user/vive_tracker_htcx/role/", ""},
      {"/user/vive_tracker_htcx/role/tail", ""},
      {"/user/hand/left", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TrackerRoleText(c.Path), c.Text) << c.Path;
  EXPECT_EQ(TrackerRolePaths().size(), 13u);
}

TEST(OpenXrDeviceLocation, KeepsOnlyWhatTheRuntimeMarksValid) {
  XrSpaceLocation location{};
  location.type = XR_TYPE_SPACE_LOCATION;
  // A unit quaternion, since 0.6² + 0.8² = 1, at position (1, 2, 3). Velocities are 4, 5, 6 and 7,
  // 8, 9, so any copied field reads nonzero and any dropped field reads zero.
  location.pose = {{0.0f, 0.6f, 0.0f, 0.8f}, {1.0f, 2.0f, 3.0f}};
  XrSpaceVelocity velocity{};
  velocity.type = XR_TYPE_SPACE_VELOCITY;
  velocity.linearVelocity = {4.0f, 5.0f, 6.0f};
  velocity.angularVelocity = {7.0f, 8.0f, 9.0f};
  struct Case {
    XrSpaceLocationFlags Location;
    XrSpaceVelocityFlags Velocity;
    uint32_t Flags;
    float X, Qy, Vx, Wx;
  };
  // Each row gives the input flags, the expected device flags, then x, quaternion y, linear x and
  // angular x. In the second row only orientation is valid, so Qy is 0.6 and everything else is
  // zero. In the third row position is valid and tracked, with linear velocity: x is 1, Vx is 4,
  // and the orientation stays zero.
  const Case cases[] = {
      {XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT |
           XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT,
       XR_SPACE_VELOCITY_LINEAR_VALID_BIT | XR_SPACE_VELOCITY_ANGULAR_VALID_BIT, kDeviceLocated,
       1.0f, 0.6f, 4.0f, 7.0f},
      {XR_SPACE_LOCATION_ORIENTATION_VALID_BIT, 0, kDeviceOrientationValid, 0.0f, 0.6f, 0.0f, 0.0f},
      {XR_SPACE_LOCATION_POSITION_VALID_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT,
       XR_SPACE_VELOCITY_LINEAR_VALID_BIT, kDevicePositionValid | kDevicePositionTracked, 1.0f,
       0.0f, 4.0f, 0.0f},
      {0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    location.locationFlags = c.Location;
    velocity.velocityFlags = c.Velocity;
    // Velocity is passed by pointer on its own, not chained through location.next.
    const DeviceLocation out = DeviceLocationFromXr(location, &velocity);
    EXPECT_EQ(out.Flags, c.Flags) << c.Location;
    EXPECT_EQ(out.Pose.Position.x, c.X) << c.Location;
    EXPECT_EQ(out.Pose.Orientation.y, c.Qy) << c.Location;
    EXPECT_EQ(out.LinearVelocity.x, c.Vx) << c.Location;
    EXPECT_EQ(out.AngularVelocity.x, c.Wx) << c.Location;
    // This conversion never sets a radius.
    EXPECT_EQ(out.Radius, 0.0f);
  }
}

}  // namespace
}  // namespace telvane
