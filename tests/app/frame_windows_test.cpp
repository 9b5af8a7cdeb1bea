#include "app/shell/frame_windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "capture/recorder.h"
#include "runtime/runtime_link.h"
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
    state->Exports.DialogSearchPath = "";  // never start a dialog program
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
  ASSERT_GE(windows.size(), 5u);
  EXPECT_EQ(windows[0], "##MainMenuBar");  // "Window" > "Reset Layout"
  EXPECT_EQ(windows[1], "Playback");
  EXPECT_EQ(windows[2], "Headset");
  EXPECT_EQ(windows[3], "Controllers");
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

// A runtime that goes away mid-recording: the recording stops with every
// sample so far kept, and the "Runtime" window says the runtime was lost.
static bool runtimeLost = false;

static ovrResult LosingSessionStatus(ovrSession session, ovrSessionStatus* status) {
  const ovrResult result = VirtualRuntimeLink().GetSessionStatus(session, status);
  if (runtimeLost) status->DisplayLost = ovrTrue;
  return result;
}

TEST_F(FrameWindowsTest, ALostRuntimeStopsTheRecordingAndKeepsIt) {
  RuntimeLink losing = VirtualRuntimeLink();
  losing.GetSessionStatus = LosingSessionStatus;
  SelectRuntimeLink(losing);
  runtimeLost = false;
  StartSession();
  StartRecording();
  RunFrames(harness, 3, [&] { DrawFrameWindows(*state, session, 0.5, DialogOwner{}); });
  ASSERT_EQ(state->Recorder.Samples.size(), 3u);
  const TrackingSample last = state->Recorder.Samples.back();

  runtimeLost = true;
  RunFrames(harness, 2, [&] { DrawFrameWindows(*state, session, 0.5, DialogOwner{}); });
  SelectRuntimeLink(VirtualRuntimeLink());
  EXPECT_EQ(state->Recorder.Mode, RecorderMode::Live);
  ASSERT_EQ(state->Recorder.Samples.size(), 3u);
  EXPECT_EQ(std::memcmp(&state->Recorder.Samples.back(), &last, sizeof(last)), 0);
  EXPECT_EQ(harness.WindowText["Runtime"], "The runtime was lost\n");
}

}  // namespace telvane
