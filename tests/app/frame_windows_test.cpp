#include "app/frame_windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "capture/recorder.h"
#include "runtime/runtime_link.h"
#include "runtime/virtual/virtual_headset.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/inline_capture.h"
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
    state->Playback.CaptureRate = kRate;
    StartInlineCapture(capture, session, kRate);
  }

  void StartRecording() {
    Clear(state->Recorder);
    state->Recorder.Mode = RecorderMode::Recording;
  }

  // One frame: the capture side wakes `seconds` after its last wake, then
  // the windows are drawn.
  void Frame(double seconds) {
    ServeInlineCapture(capture, seconds);
    RunFrame(harness, [&] { DrawFrameWindows(*state, &capture.Shared, seconds, DialogOwner{}); });
  }

  static constexpr double kRate = 100.0;
  std::unique_ptr<AppState> state;
  ovrSession session = nullptr;
  InlineCapture capture;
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
  for (int frame = 0; frame < 3; ++frame) Frame(0.01);
  const std::vector<std::string>& windows = harness.LastFrameWindows;
  ASSERT_GE(windows.size(), 5u);
  EXPECT_EQ(windows[0], "##MainMenuBar");  // "Window" > "Reset Layout"
  EXPECT_EQ(windows[1], "Playback");
  EXPECT_EQ(windows[2], "Headset");
  EXPECT_EQ(windows[3], "Controllers");
  EXPECT_EQ(windows.back(), "Room Layout");
  for (const std::string& name : windows) EXPECT_NE(name, "Error");
}

// A recording follows the capture side: samples on the grid, whatever the
// frames do, each with its timing.
TEST_F(FrameWindowsTest, TheRecordingHoldsTheGridPointsTheCaptureSideTook) {
  StartSession();
  Frame(0.01);  // Live
  StartRecording();
  Frame(0.01);   // asks for the recording
  Frame(0.01);   // point 0 taken at the wake that served the request
  Frame(0.035);  // points 1 to 3, 1 and 2 filled in late
  ASSERT_EQ(state->Recorder.Samples.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(state->Recorder.Samples[k].Time, static_cast<float>(static_cast<double>(k) / kRate))
        << k;
  }
  EXPECT_EQ(state->Playback.Timing.Filled, 2u);
  EXPECT_EQ(state->Playback.Timing.OnTime + state->Playback.Timing.Late, 2u);
  EXPECT_EQ(
      std::memcmp(&state->CurrentSample, &state->Recorder.Samples.back(), sizeof(TrackingSample)),
      0);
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
  for (int frame = 0; frame < 4; ++frame) Frame(0.01);
  ASSERT_EQ(state->Recorder.Samples.size(), 3u);
  const TrackingSample last = state->Recorder.Samples.back();

  runtimeLost = true;
  for (int frame = 0; frame < 2; ++frame) Frame(0.02);
  SelectRuntimeLink(VirtualRuntimeLink());
  EXPECT_EQ(state->Recorder.Mode, RecorderMode::Live);
  // The wake that found the runtime gone took its points before it looked.
  ASSERT_EQ(state->Recorder.Samples.size(), 5u);
  EXPECT_FALSE(state->Capture.Seen.Appending);
  EXPECT_EQ(std::memcmp(&state->Recorder.Samples[2], &last, sizeof(last)), 0);
  EXPECT_EQ(harness.WindowText["Runtime"], "The runtime was lost\n");
}

}  // namespace telvane
