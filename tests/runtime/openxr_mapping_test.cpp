// How the OpenXR link turns OpenXR's answers into the runtime records.
#include "runtime/openxr/openxr_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "runtime/openxr/openxr_bindings.h"

namespace telvane {
namespace {

TEST(OpenXrMappingTest, FieldOfViewBecomesTangentsOfItsHalfAngles) {
  // OpenXR gives the four angles in radians, with left and down negative. Each tangent comes out
  // positive: tan(0.7) for -0.7, and tan(1.0) for -1.0.
  const ovrFovPort fov = FovPortFromXr(XrFovf{-0.7f, 0.8f, 0.9f, -1.0f});
  EXPECT_FLOAT_EQ(fov.LeftTan, std::tan(0.7f));
  EXPECT_FLOAT_EQ(fov.RightTan, std::tan(0.8f));
  EXPECT_FLOAT_EQ(fov.UpTan, std::tan(0.9f));
  EXPECT_FLOAT_EQ(fov.DownTan, std::tan(1.0f));
}

TEST(OpenXrMappingTest, OnlyWhatTheRuntimeMarksValidIsCopied) {
  XrSpaceVelocity velocity{};
  velocity.type = XR_TYPE_SPACE_VELOCITY;
  velocity.linearVelocity = {1.0f, 2.0f, 3.0f};
  velocity.angularVelocity = {4.0f, 5.0f, 6.0f};
  XrSpaceLocation location{};
  location.type = XR_TYPE_SPACE_LOCATION;
  // Velocity is chained through next as OpenXR would return it. PoseStateFromXr also takes it as
  // its own argument.
  location.next = &velocity;
  location.pose = {{0.5f, 0.5f, 0.5f, 0.5f}, {7.0f, 8.0f, 9.0f}};

  struct Case {
    XrSpaceLocationFlags Location;
    XrSpaceVelocityFlags Velocity;
    bool Orientation, Position, Linear, Angular;
    uint32_t Status;
  };
  // Validity bits decide which fields are copied, and tracked bits decide the status. In the third
  // row the position is valid but not tracked, so it is copied while the status names only the
  // orientation. In the last row the position is tracked but not valid, so nothing is copied and
  // the status is 0.
  const Case cases[] = {
      {0, 0, false, false, false, false, 0},
      {XR_SPACE_LOCATION_ORIENTATION_VALID_BIT, XR_SPACE_VELOCITY_ANGULAR_VALID_BIT, true, false,
       false, true, 0},
      {XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT |
           XR_SPACE_LOCATION_POSITION_VALID_BIT,
       XR_SPACE_VELOCITY_LINEAR_VALID_BIT, true, true, true, false, ovrStatus_OrientationTracked},
      {XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT |
           XR_SPACE_LOCATION_POSITION_VALID_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT,
       XR_SPACE_VELOCITY_LINEAR_VALID_BIT | XR_SPACE_VELOCITY_ANGULAR_VALID_BIT, true, true, true,
       true, ovrStatus_OrientationTracked | ovrStatus_PositionTracked},
      // Tracked but not valid: the runtime has nothing to say.
      {XR_SPACE_LOCATION_POSITION_TRACKED_BIT, 0, false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.Location << "/" << c.Velocity);
    location.locationFlags = c.Location;
    velocity.velocityFlags = c.Velocity;
    const ovrPoseStatef state = PoseStateFromXr(location, velocity, 12.5);
    // The pose stores x, y, z, w, all 0.5 here. Checking w and x shows the whole quaternion is
    // copied or zeroed together.
    EXPECT_EQ(state.ThePose.Orientation.w, c.Orientation ? 0.5f : 0.0f);
    EXPECT_EQ(state.ThePose.Orientation.x, c.Orientation ? 0.5f : 0.0f);
    EXPECT_EQ(state.ThePose.Position.z, c.Position ? 9.0f : 0.0f);
    EXPECT_EQ(state.LinearVelocity.x, c.Linear ? 1.0f : 0.0f);
    EXPECT_EQ(state.AngularVelocity.z, c.Angular ? 6.0f : 0.0f);
    // Acceleration is never filled from OpenXR, and the time is passed straight through.
    EXPECT_EQ(state.AngularAcceleration.x, 0.0f);
    EXPECT_EQ(state.TimeInSeconds, 12.5);
    EXPECT_EQ(StatusFromLocationFlags(c.Location), c.Status);
  }
}

TEST(OpenXrMappingTest, PlayAreaIsTheStageRectangleOnTheFloor) {
  // A 3 × 2 m stage gives four corners at ±1.5 and ±1.0 on the floor (y = 0). They run from (-x,
  // -z) through (+x, -z), (+x, +z) and (-x, +z).
  const std::vector<ovrVector3f> points = PlayAreaFromBounds(XrExtent2Df{3.0f, 2.0f});
  ASSERT_EQ(points.size(), 4u);
  const float expected[4][2] = {{-1.5f, -1.0f}, {1.5f, -1.0f}, {1.5f, 1.0f}, {-1.5f, 1.0f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(points[i].x, expected[i][0]);
    EXPECT_EQ(points[i].y, 0.0f);
    EXPECT_EQ(points[i].z, expected[i][1]);
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A zero side, a NaN width or a negative width gives no play area at all.
  for (const XrExtent2Df& none : {XrExtent2Df{0.0f, 0.0f}, XrExtent2Df{2.0f, 0.0f},
                                  XrExtent2Df{nan, 1.0f}, XrExtent2Df{-1.0f, 2.0f}})
    EXPECT_TRUE(PlayAreaFromBounds(none).empty());
}

TEST(OpenXrMappingTest, HandsBecomeTheTouchInputRecord) {
  // Index 0 is the left hand and index 1 the right.
  std::array<HandControls, 2> hands{};
  hands[0].Active = true;
  hands[0].PrimaryClick = hands[0].SecondaryTouch = hands[0].ThumbrestTouch = true;
  hands[0].Menu = true;
  hands[0].IndexTrigger = 0.25f;
  hands[0].Thumbstick = {0.5f, -0.5f};
  hands[1].Active = true;
  hands[1].SecondaryClick = hands[1].ThumbstickClick = hands[1].TriggerTouch = true;
  hands[1].System = true;
  hands[1].HandTrigger = 0.75f;

  const ovrInputState state = InputStateFromHands(hands, 3.0);
  // On the left, primary click maps to X and menu to Enter. On the right, secondary click maps to
  // B, stick click to RThumb and system to Home.
  EXPECT_EQ(state.Buttons, static_cast<uint32_t>(ovrButton_X | ovrButton_Enter | ovrButton_B |
                                                 ovrButton_RThumb | ovrButton_Home));
  EXPECT_EQ(state.Touches,
            static_cast<uint32_t>(ovrTouch_Y | ovrTouch_LThumbRest | ovrTouch_RIndexTrigger));
  // The trigger value is copied unchanged into the filtered, no-deadzone and raw fields, so 0.25
  // appears in all three.
  EXPECT_EQ(state.IndexTrigger[0], 0.25f);
  EXPECT_EQ(state.IndexTriggerNoDeadzone[0], 0.25f);
  EXPECT_EQ(state.IndexTriggerRaw[0], 0.25f);
  EXPECT_EQ(state.HandTrigger[1], 0.75f);
  EXPECT_EQ(state.Thumbstick[0].y, -0.5f);
  EXPECT_EQ(state.ThumbstickRaw[0].x, 0.5f);
  EXPECT_EQ(state.ControllerType, ovrControllerType_Touch);
  EXPECT_EQ(state.TimeInSeconds, 3.0);

  // A hand that is not there reports nothing, whatever was read for it.
  hands[1].Active = false;
  // With the right hand inactive, its 0.75 hand trigger and its buttons vanish. The type narrows
  // to LTouch, and ControllerTypesFromHands agrees.
  const ovrInputState left = InputStateFromHands(hands, 3.0);
  EXPECT_EQ(left.Buttons, static_cast<uint32_t>(ovrButton_X | ovrButton_Enter));
  EXPECT_EQ(left.HandTrigger[1], 0.0f);
  EXPECT_EQ(left.ControllerType, ovrControllerType_LTouch);
  EXPECT_EQ(ControllerTypesFromHands(hands), static_cast<unsigned>(ovrControllerType_LTouch));
}

// For each profile, every bound path lies under one hand's input, and exactly the two grip poses
// are bound.
TEST(OpenXrMappingTest, EveryProfileBindsBothGripsAndOnlyHandInputs) {
  for (const char* profile : Profiles()) {
    SCOPED_TRACE(profile);
    std::set<std::string> grips;
    for (const SuggestedBinding& b : SuggestedBindings()) {
      if (std::string(b.Profile) != profile) continue;
      const std::string path = b.Path;
      EXPECT_TRUE(path.rfind("/user/hand/left/input/", 0) == 0 ||
                  path.rfind("/user/hand/right/input/", 0) == 0)
          << path;
      if (b.Action == HandAction::GripPose) grips.insert(path);
    }
    EXPECT_EQ(grips, (std::set<std::string>{"/user/hand/left/input/grip/pose",
                                            "/user/hand/right/input/grip/pose"}));
  }
}

TEST(OpenXrMappingTest, EveryBoundProfileHasATitle) {
  const struct {
    const char* Path;
    const char* Title;
  } cases[] = {
      {"/interaction_profiles/valve/index_controller", "Index"},
      {"/interaction_profiles/htc/vive_controller", "Vive"},
      {"/interaction_profiles/oculus/touch_controller", "Touch"},
      {"/interaction_profiles/microsoft/motion_controller", "Mixed Reality"},
      {"/interaction_profiles/khr/simple_controller", "Simple"},
      {"/interaction_profiles/acme/glove", "/interaction_profiles/acme/glove"},
      {"", ""},
  };
  // A known profile gets a short title. An unknown path comes back unchanged, and an empty path
  // gives an empty title.
  for (const auto& c : cases) EXPECT_EQ(ProfileTitle(c.Path), c.Title) << c.Path;
  for (const char* profile : Profiles()) {
    // Because unknown paths come back unchanged, a title starting with "/" means that bound
    // profile has no title of its own.
    EXPECT_FALSE(ProfileTitle(profile).starts_with("/")) << profile << " has no title";
  }
}

TEST(OpenXrMappingTest, TimesInSecondsAndNanoseconds) {
  // XrTime counts nanoseconds: 1.5 s is 1.5e9, and 2.25e9 ns is 2.25 s.
  EXPECT_EQ(XrTimeFromSeconds(1.5), 1500000000);
  EXPECT_DOUBLE_EQ(SecondsFromXrTime(2250000000), 2.25);
}

}  // namespace
}  // namespace telvane
