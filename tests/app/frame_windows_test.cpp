#include "app/frame_windows.h"

#include <gtest/gtest.h>

#include <memory>

#include "capture/recorder.h"
#include "runtime/virtual_headset.h"
#include "tests/support/imgui_harness.h"

namespace {

struct FrameWindowsTest : ::testing::Test {
  void SetUp() override {
    state = std::make_unique<AppState>();
    state->Recorder = CreateRecorder();
    StartHarness(harness);
  }
  void TearDown() override { StopHarness(harness); }

  std::unique_ptr<AppState> state;
  ImGuiHarness harness;
};

}  // namespace

TEST_F(FrameWindowsTest, WithoutSessionOnlyTheErrorWindowAndNothingRecorded) {
  state->Recorder.Mode = RecorderMode::Recording;
  Clear(state->Recorder);
  state->CurrentSample.Time = 7.0f;
  RunFrames(harness, 3, [&] { DrawFrameWindows(*state, nullptr, 0.5, DialogOwner{}); });
  EXPECT_EQ(harness.LastFrameWindows, std::vector<std::string>{"Error"});
  EXPECT_EQ(harness.WindowText["Error"], "Failed to create the session\n");
  EXPECT_TRUE(state->Recorder.Samples.empty());
  EXPECT_EQ(state->CurrentSample.Time, 7.0f);
  EXPECT_EQ(state->PlaybackTime, 0.0f);
}
