/*
 * Checks the scene panel's camera: preset views and the headset view through ProjectionOf and
 * ProjectToPixel, the limits of mouse orbit, zoom and pan, and the round trip of a camera through
 * its layout text line. Each test builds a SceneCamera and changes it only through the free
 * functions. It then turns the camera into an eye with EyeOf and, for projections, into a picture
 * 400 by 300 pixels.
 */
#include "panels/scene_camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace telvane {

namespace {

// Pixels one metre spans at 5 m in a picture 300 pixels high.
const float kMetreAtFive = 150.0f / std::tan(kSceneFieldOfView * 0.5f) / 5.0f;

// Every preset looks at a target 1 m up from 5 m away with no headset pose, so the target lands on
// the picture centre (200, 150) at depth 5, and so does the depth of any point in the plane
// through the target facing the camera.
SceneProjection ViewFrom(ScenePresetView view) {
  SceneCamera camera;
  camera.Target = {0.0f, 1.0f, 0.0f};
  camera.Distance = 5.0f;
  SetPresetView(camera, view);
  return ProjectionOf(EyeOf(camera, nullptr), 400.0f, 300.0f);
}

}  // namespace

TEST(SceneCamera, PresetViewsPutRoomPointsWhereTheyBelong) {
  const struct {
    const char* name;
    ScenePresetView view;
    ovrVector3f point;
    float x, y;  // expected pixel
  } cases[] = {
      {"top: the target in the middle", ScenePresetView::Top, {0, 1, 0}, 200, 150},
      {"top: +x to the right", ScenePresetView::Top, {1, 1, 0}, 200 + kMetreAtFive, 150},
      {"top: forward (-z) up", ScenePresetView::Top, {0, 1, -1}, 200, 150 - kMetreAtFive},
      {"front: the user's right on the left",
       ScenePresetView::Front,
       {1, 1, 0},
       200 - kMetreAtFive,
       150},
      {"front: up is up", ScenePresetView::Front, {0, 2, 0}, 200, 150 - kMetreAtFive},
      {"side: forward to the right", ScenePresetView::Side, {0, 1, -1}, 200 + kMetreAtFive, 150},
      {"side: up is up", ScenePresetView::Side, {0, 2, 0}, 200, 150 - kMetreAtFive},
  };
  // A point 1 m off the target at 5 m lies kMetreAtFive pixels from the centre; with the top view,
  // -z going up means y falls by that amount.
  for (const auto& c : cases) {
    const auto pixel = ProjectToPixel(ViewFrom(c.view), c.point);
    ASSERT_TRUE(pixel.has_value()) << c.name;
    EXPECT_NEAR(pixel->X, c.x, 0.01f) << c.name;
    EXPECT_NEAR(pixel->Y, c.y, 0.01f) << c.name;
    EXPECT_NEAR(pixel->Depth, 5.0f, 0.001f) << c.name;
  }
}

TEST(SceneCamera, HeadViewLooksThroughTheHeadsetAndNothingBehindShows) {
  SceneCamera camera;
  SetPresetView(camera, ScenePresetView::Head);
  // Turned a quarter to the left: the headset looks along -x.
  const float s = std::sqrt(0.5f);
  // The quaternion (0, s, 0, s) turns 90 degrees about y, taking forward -z onto -x, so the point
  // 2 m along -x at eye height projects to the centre at depth 2.
  const ovrPosef head{{0.0f, s, 0.0f, s}, {0.0f, 1.6f, 0.0f}};
  const SceneProjection projection = ProjectionOf(EyeOf(camera, &head), 400.0f, 300.0f);
  const auto ahead = ProjectToPixel(projection, {-2.0f, 1.6f, 0.0f});
  ASSERT_TRUE(ahead.has_value());
  EXPECT_NEAR(ahead->X, 200.0f, 0.01f);
  EXPECT_NEAR(ahead->Y, 150.0f, 0.01f);
  EXPECT_NEAR(ahead->Depth, 2.0f, 0.001f);
  // The point 2 m along +x is behind the eye, and a NaN coordinate cannot be placed, so both give
  // no pixel.
  EXPECT_FALSE(ProjectToPixel(projection, {2.0f, 1.6f, 0.0f}).has_value());
  EXPECT_FALSE(ProjectToPixel(projection, {NAN, 1.6f, 0.0f}).has_value());
  // Without a head the view falls back to the orbit.
  const SceneEye eye = EyeOf(camera, nullptr);
  EXPECT_TRUE(std::isfinite(eye.Position.x));
}

TEST(SceneCamera, MouseMovesStayInBoundsAndLeaveHeadViews) {
  SceneCamera camera;
  // A huge drag is clamped: pitch stops at a quarter turn, positive zoom shortens the distance
  // down to kSceneMinDistance and negative zoom lengthens it up to kSceneMaxDistance.
  OrbitCamera(camera, nullptr, 0.0f, 10000.0f);
  EXPECT_FLOAT_EQ(camera.Pitch, 3.14159265f * 0.5f);
  ZoomCamera(camera, 1000.0f);
  EXPECT_FLOAT_EQ(camera.Distance, kSceneMinDistance);
  ZoomCamera(camera, -1000.0f);
  EXPECT_FLOAT_EQ(camera.Distance, kSceneMaxDistance);

  // Panning moves the target across the view: right drags the room right.
  SceneCamera top;
  SetPresetView(top, ScenePresetView::Top);
  // Dragging 100 pixels right in a view 300 pixels high moves the target towards -x.
  PanCamera(top, nullptr, 100.0f, 0.0f, 300.0f);
  EXPECT_LT(top.Target.x, 0.0f);

  // Orbiting from the head view orbits around where the headset looked.
  const ovrPosef head{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.5f, 0.0f}};
  SceneCamera fromHead;
  fromHead.Distance = 2.0f;
  SetPresetView(fromHead, ScenePresetView::Head);
  // An identity head at y 1.5 looks along -z, so with distance 2 the new orbit target is at z -2,
  // and a zero orbit leaves the eye where the headset was.
  OrbitCamera(fromHead, &head, 0.0f, 0.0f);
  EXPECT_EQ(fromHead.Mode, SceneViewMode::Orbit);
  EXPECT_NEAR(fromHead.Target.z, -2.0f, 1e-5f);
  const SceneEye eye = EyeOf(fromHead, &head);
  EXPECT_NEAR(eye.Position.y, 1.5f, 1e-5f);
  EXPECT_NEAR(eye.Position.z, 0.0f, 1e-5f);
}

TEST(SceneCamera, ViewRoundTripsThroughTheLayoutLine) {
  SceneCamera camera;
  camera.Mode = SceneViewMode::FollowHead;
  camera.Target = {1.5f, -0.25f, 3.0f};
  camera.Yaw = -2.0f;
  camera.Pitch = 0.75f;
  camera.Distance = 7.5f;
  char line[160];
  WriteSceneCamera(camera, line, sizeof line);
  SceneCamera read;
  ASSERT_TRUE(ReadSceneCamera(line, read));
  EXPECT_EQ(read.Mode, camera.Mode);
  EXPECT_FLOAT_EQ(read.Target.z, 3.0f);
  EXPECT_FLOAT_EQ(read.Yaw, -2.0f);
  EXPECT_FLOAT_EQ(read.Distance, 7.5f);

  // Each malformed line makes ReadSceneCamera return false and leaves the camera passed in as it
  // was, checked here by its mode.
  for (const char* bad : {"View=7 0 0 0 0 0 5", "View=0 nan 0 0 0 0 5", "View=0 1 2", "Pos=1,2"}) {
    SceneCamera kept = camera;
    EXPECT_FALSE(ReadSceneCamera(bad, kept)) << bad;
    EXPECT_EQ(kept.Mode, camera.Mode) << bad;
  }
}

}  // namespace telvane
