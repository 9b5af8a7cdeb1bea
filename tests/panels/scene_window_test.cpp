#include "panels/scene_window.h"

#include <gtest/gtest.h>

namespace telvane {

// The devices' motion draws a new picture in every second frame at 90 Hz; a
// still scene draws none; turning the view draws one at once.
TEST(ScenePicture, MotionRedrawsEverySecondFrameAndTheViewAtOnce) {
  SceneWindowState state;
  int texture = 0;
  state.Targets[0] = state.Targets[1] = &texture;
  TrackingSample sample{};
  sample.TrackingState.HeadPose.ThePose.Orientation.w = 1.0f;
  sample.TrackingState.StatusFlags = ovrStatus_PositionTracked;
  SceneFrame frame;
  frame.Sample = &sample;
  int drawn = 0;
  for (int i = 0; i < 90; ++i) {
    sample.TrackingState.HeadPose.ThePose.Position = {0.01f * static_cast<float>(i), 1.6f, 0.0f};
    frame.Now = i / 90.0;
    PrepareScenePicture(state, frame, 400, 300);
    drawn += state.RenderWanted ? 1 : 0;
  }
  EXPECT_EQ(drawn, 45);

  frame.Now = 2.0;
  for (int i = 0; i < 3; ++i) PrepareScenePicture(state, frame, 400, 300);
  EXPECT_FALSE(state.RenderWanted) << "nothing moved";
  const int shown = state.Current;
  OrbitCamera(state.Camera, nullptr, 10.0f, 0.0f);
  PrepareScenePicture(state, frame, 400, 300);
  EXPECT_TRUE(state.RenderWanted);
  EXPECT_NE(state.Current, shown) << "a new picture goes to the other target";
  PrepareScenePicture(state, frame, 401, 300);
  EXPECT_TRUE(state.RenderWanted) << "a new size";
}

}  // namespace telvane
