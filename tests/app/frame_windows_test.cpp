#include "app/shell/frame_windows.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_rate.h"
#include "capture/recorder.h"
#include "runtime/runtime_link.h"
#include "runtime/virtual/virtual_headset.h"
#include "runtime/virtual/virtual_link.h"
#include "takes/take_file.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/inline_capture.h"
#include "tests/support/temp_folder.h"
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

  // The statistics lines the Playback window shows once the worker has
  // looked at the recording as it stands and a frame without capture took
  // its figures.
  std::vector<std::string> FiguresShown() {
    WaitForStatistics(state->Statistics);
    RunFrame(harness, [&] { DrawFrameWindows(*state, &capture.Shared, 0.0, DialogOwner{}); });
    return state->Playback.StatisticsLines;
  }
  static bool Holds(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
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
  EXPECT_NE(std::find(windows.begin() + 4, windows.end(), "Room Layout"), windows.end());
  EXPECT_EQ(windows.back(), "##StatusBar");  // along the bottom, over the others
  for (const std::string& name : windows) EXPECT_NE(name, "Error");
}

// The "Takes" window lists the recordings folder off the frame; a take can be
// renamed (exports then propose the name), opened and deleted.
TEST_F(FrameWindowsTest, TakesWindowListsRenamesOpensAndDeletes) {
  TempFolder folder("telvane-takes");
  const std::string path = folder / "2026-12-17T04-36-22Z.telvane";
  TakeInfo info;
  info.CreatedUtc = "2026-12-17T04:36:22Z";
  info.RuntimeLink = "virtual";
  ASSERT_EQ(WriteTake(path, info, std::vector<TrackingSample>(5)).Error, "");
  state->Takes.Folder = folder.Path.string();
  EXPECT_FALSE(IsShown(state->Windows, "Takes"));  // until asked for
  SetShown(state->Windows, "Takes", true);
  StartSession();
  TakesWindowState& window = state->TakesBrowser.Window;
  const auto until = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Frame(0.01);
    }
    return done();
  };
  ASSERT_TRUE(until([&] { return window.Listed; }));
  ASSERT_EQ(window.Rows.size(), 1u);
  EXPECT_EQ(window.Rows[0].Name, "2026-12-17T04-36-22Z");
  EXPECT_EQ(window.Rows[0].Start, "2026-12-17 04:36:22");
  EXPECT_EQ(window.Rows[0].Samples, "5");
  Frame(0.01);
  EXPECT_NE(harness.WindowText["Takes"].find("2026-12-17 04:36:22"), std::string::npos)
      << harness.WindowText["Takes"];

  window.RenamePath = path;
  window.RenameTo = "Walk to the door";
  ASSERT_TRUE(
      until([&] { return window.Rows.size() == 1 && window.Rows[0].Name == "Walk to the door"; }));
  EXPECT_EQ(window.Line, "Renamed " + path + " to Walk to the door");

  window.OpenRequested = path;
  Frame(0.01);
  Frame(0.01);
  EXPECT_EQ(state->Playback.OpenLine, "Opened " + path);
  EXPECT_EQ(state->Playback.RecordingName, "Walk to the door");
  EXPECT_EQ(state->Recorder.Samples.size(), 5u);

  window.DeletePath = path;
  ASSERT_TRUE(until([&] { return window.Rows.empty(); }));
  EXPECT_EQ(window.Line, "Deleted " + path);
  EXPECT_FALSE(std::filesystem::exists(path));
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
  // The Playback window's figures give the stated rate and the counts of
  // the capture's timing flags.
  const std::vector<std::string> lines = FiguresShown();
  EXPECT_TRUE(Holds(lines, "Rate: stated 100.00 Hz, achieved 100.00 Hz")) << Joined(lines);
  EXPECT_TRUE(Holds(lines, "filled late: 2, missing: 0")) << Joined(lines);
}

// "Every frame": one sample per drawn frame, timed from the recording's
// start.
TEST_F(FrameWindowsTest, EveryFrameTakesOneSamplePerDrawnFrame) {
  StartSession();
  state->Playback.CaptureRate = kEveryFrame;
  Frame(0.01);
  Frame(0.01);
  StartRecording();
  Frame(0.01);  // asks for the recording
  for (int frame = 0; frame < 4; ++frame) Frame(0.025);
  ASSERT_EQ(state->Recorder.Samples.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(state->Recorder.Samples[k].Time, 0.025f * static_cast<float>(k)) << k;
  }
  EXPECT_EQ(state->Playback.Timing.OnTime, 4u);
  // Without a grid nothing is late or missing: the figures do not say so.
  const std::vector<std::string> lines = FiguresShown();
  EXPECT_TRUE(Holds(lines, "Rate: stated not recorded")) << Joined(lines);
  EXPECT_TRUE(Holds(lines, "Late, filled late and missing: not recorded")) << Joined(lines);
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

// Every runtime call notes the name of the thread that made it.
static std::mutex callersLock;
static std::set<std::string> callers;

static void NoteCaller() {
  char name[32] = "";
  pthread_getname_np(pthread_self(), name, sizeof name);
  std::lock_guard lock(callersLock);
  callers.insert(name);
}

TEST_F(FrameWindowsTest, WhileTheCaptureThreadRunsOnlyItCallsTheRuntime) {
  RuntimeLink noting = VirtualRuntimeLink();
  noting.GetSessionStatus = [](ovrSession s, ovrSessionStatus* st) {
    NoteCaller();
    return VirtualRuntimeLink().GetSessionStatus(s, st);
  };
  noting.GetVersionString = [] {
    NoteCaller();
    return VirtualRuntimeLink().GetVersionString();
  };
  noting.GetHmdDesc = [](ovrSession s) {
    NoteCaller();
    return VirtualRuntimeLink().GetHmdDesc(s);
  };
  noting.SetInt = [](ovrSession s, const char* name, int value) {
    NoteCaller();
    return VirtualRuntimeLink().SetInt(s, name, value);
  };
  noting.GetFovTextureSize = [](ovrSession s, ovrEyeType eye, ovrFovPort fov, float density) {
    NoteCaller();
    return VirtualRuntimeLink().GetFovTextureSize(s, eye, fov, density);
  };
  noting.GetConnectedControllerTypes = [](ovrSession s) {
    NoteCaller();
    return VirtualRuntimeLink().GetConnectedControllerTypes(s);
  };
  noting.GetInputState = [](ovrSession s, ovrControllerType type, ovrInputState* input) {
    NoteCaller();
    return VirtualRuntimeLink().GetInputState(s, type, input);
  };
  noting.GetTrackingState = [](ovrSession s, double at, ovrBool marker) {
    NoteCaller();
    return VirtualRuntimeLink().GetTrackingState(s, at, marker);
  };
  noting.GetDevicePoses = [](ovrSession s, ovrTrackedDeviceType* types, int count, double at,
                             ovrPoseStatef* poses) {
    NoteCaller();
    return VirtualRuntimeLink().GetDevicePoses(s, types, count, at, poses);
  };
  noting.GetTrackerCount = [](ovrSession s) {
    NoteCaller();
    return VirtualRuntimeLink().GetTrackerCount(s);
  };
  noting.GetBoundaryGeometry = [](ovrSession s, ovrBoundaryType type, ovrVector3f* points,
                                  int* count) {
    NoteCaller();
    return VirtualRuntimeLink().GetBoundaryGeometry(s, type, points, count);
  };
  SelectRuntimeLink(noting);
  session = OpenVirtualSession(VirtualHeadsetScenario{});
  ASSERT_NE(session, nullptr);
  callers.clear();

  CaptureThread thread;
  CaptureRequests requests;
  requests.Rate = 500.0;
  state->Playback.CaptureRate = 500.0;
  StartCaptureThread(thread, session, requests);
  const auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      RunFrame(harness,
               [&] { DrawFrameWindows(*state, thread.Shared.get(), 0.01, DialogOwner{}); });
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  frames(5);
  state->HeadsetWindowState.HudMode = 2;
  state->HeadsetWindowState.HudModePicked = true;
  StartRecording();
  frames(20);
  state->Recorder.Mode = RecorderMode::Live;
  frames(5);
  StopCaptureThread(thread);
  SelectRuntimeLink(VirtualRuntimeLink());

  EXPECT_EQ(callers, std::set<std::string>{kCaptureThreadName});
  EXPECT_EQ(ovr_GetInt(session, OVR_PERF_HUD_MODE, -1), 2);
  // At 500 Hz over roughly 100 ms of recording.
  EXPECT_GT(state->Recorder.Samples.size(), 20u);
  EXPECT_EQ(state->Capture.Timing.size(), state->Recorder.Samples.size());
}

}  // namespace telvane
