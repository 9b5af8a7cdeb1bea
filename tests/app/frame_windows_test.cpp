#include "app/frame_windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "capture/recorder.h"
#include "runtime/virtual/virtual_headset.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/virtual_session.h"

namespace telvane {

namespace {

struct FrameWindowsTest : ::testing::Test {
  void SetUp() override {
    SetVirtualHeadsetClock(2.0);
    state = std::make_unique<AppState>();
    state->Recorder = CreateRecorder();
    state->Playback.DialogSearchPath = "";  // never start a dialog program
    StartHarness(harness);
  }
  void TearDown() override {
    StopHarness(harness);
    CloseVirtualSession(session);
  }

  void StartSession() {
    session = OpenVirtualSession(VirtualHeadsetScenario{}, 2.0);
    ASSERT_NE(session, nullptr);
  }

  void StartRecording() {
    Clear(state->Recorder);
    state->Recorder.Mode = RecorderMode::Recording;
  }

  std::unique_ptr<AppState> state;
  ovrSession session = nullptr;
  ImGuiHarness harness;
};

}  // namespace

TEST_F(FrameWindowsTest, WithoutSessionOnlyTheErrorWindowAndNothingRecorded) {
  StartRecording();
  state->CurrentSample.Time = 7.0f;
  RunFrames(harness, 3, [&] { DrawFrameWindows(*state, nullptr, 0.5, DialogOwner{}); });
  EXPECT_EQ(harness.LastFrameWindows, std::vector<std::string>{"Error"});
  EXPECT_EQ(harness.WindowText["Error"], "Failed to create the session\n");
  EXPECT_TRUE(state->Recorder.Samples.empty());
  EXPECT_EQ(state->CurrentSample.Time, 7.0f);
  EXPECT_EQ(state->PlaybackTime, 0.0f);
}

TEST_F(FrameWindowsTest, WithSessionThePanelsInOrder) {
  StartSession();
  RunFrames(harness, 3, [&] { DrawFrameWindows(*state, session, 0.5, DialogOwner{}); });
  const std::vector<std::string>& windows = harness.LastFrameWindows;
  ASSERT_GE(windows.size(), 4u);
  EXPECT_EQ(windows[0], "Playback");
  EXPECT_EQ(windows[1], "Headset");
  EXPECT_EQ(windows[2], "Controllers");
  EXPECT_EQ(windows.back(), "Room Layout");
  for (const std::string& name : windows) EXPECT_NE(name, "Error");
}

// The sample of a frame is captured before the playback window moves the
// clock on by the frame's seconds.
TEST_F(FrameWindowsTest, SampleIsTakenBeforeTheClockAdvances) {
  StartSession();
  StartRecording();
  const double seconds[] = {0.5, 0.25, 1.0};
  const float sampleTimes[] = {0.0f, 0.5f, 0.75f};
  for (int frame = 0; frame < 3; ++frame) {
    RunFrame(harness, [&] { DrawFrameWindows(*state, session, seconds[frame], DialogOwner{}); });
    ASSERT_EQ(state->Recorder.Samples.size(), static_cast<std::size_t>(frame + 1));
    EXPECT_EQ(state->Recorder.Samples.back().Time, sampleTimes[frame]) << frame;
    EXPECT_EQ(state->CurrentSample.Time, sampleTimes[frame]) << frame;
  }
  EXPECT_EQ(state->PlaybackTime, 1.75f);
}

}  // namespace telvane
