#include "app/shell/frame_windows.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/commands/command_line.h"
#include "app/commands/export_command.h"
#include "app/jobs/open_take_request.h"
#include "capture/capture_rate.h"
#include "capture/recorder.h"
#include "export/markers_csv.h"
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
    FinishAllTakes(state->Takes);
    StopHarness(harness);
    CloseVirtualSession(session);
  }

  void StartSession() {
    session = OpenVirtualSession(VirtualHeadsetScenario{}, 2.0);
    ASSERT_NE(session, nullptr);
    if (state->Takes.Folder.empty()) state->Takes.Folder = takes.Path.string();
    state->Playback.CaptureRate = kRate;
    StartInlineCapture(*capture, session, kRate);
  }

  void StartRecording() {
    Clear(state->Recorder);
    state->Recorder.Mode = RecorderMode::Recording;
  }

  // One frame: the capture side wakes `seconds` after its last wake, then
  // the windows are drawn.
  void Frame(double seconds) {
    ServeInlineCapture(*capture, seconds);
    RunFrame(harness, [&] { DrawFrameWindows(*state, &capture->Shared, seconds, DialogOwner{}); });
  }

  // Ends the recording without another grid point and draws frames until
  // its take, complete on disk, is the recording in memory.
  void EndRecordingAndReadBack() {
    state->Recorder.Mode = RecorderMode::Live;
    for (int i = 0; i < 1000 && state->Recorder.Samples.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Frame(0.0);
    }
    ASSERT_FALSE(state->Recorder.Samples.empty()) << state->Playback.TakeLine;
  }

  // The statistics lines the Playback window shows once the worker has
  // looked at the recording as it stands and a frame without capture took
  // its figures.
  std::vector<std::string> FiguresShown() {
    WaitForStatistics(state->Statistics);
    RunFrame(harness, [&] { DrawFrameWindows(*state, &capture->Shared, 0.0, DialogOwner{}); });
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
  TempFolder takes{"telvane-frame-takes"};
  std::unique_ptr<AppState> state;
  ovrSession session = nullptr;
  std::unique_ptr<InlineCapture> capture = std::make_unique<InlineCapture>();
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

// The take being recorded is listed as "recording", growing; a take that
// cannot be read shows why, whole; a rename of the take in memory renames
// what its exports propose, and the delete confirmation names the take.
TEST_F(FrameWindowsTest, TakesWindowShowsTheRecordingTheDamagedAndTheNames) {
  TempFolder folder("telvane-takes");
  std::ofstream(folder.Path / "broken.telvane") << "not a take at all";
  state->Takes.Folder = folder.Path.string();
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
  const auto row = [&](const std::string& name) -> const TakeRow* {
    for (const TakeRow& r : window.Rows) {
      if (r.Name == name) return &r;
    }
    return nullptr;
  };
  state->QueuedShortcuts.push_back({.Record = true});
  ASSERT_TRUE(until([&] {
    for (const TakeRow& r : window.Rows) {
      if (r.Recording && r.Samples == "20") return true;
    }
    return false;
  }));
  std::string recorded;
  for (const TakeRow& r : window.Rows) {
    if (r.Recording) recorded = r.Path;
  }
  EXPECT_EQ(recorded, state->Exports.RecordingTake);
  Frame(0.01);
  const std::string text = harness.WindowText["Takes"];
  EXPECT_NE(text.find("recording"), std::string::npos) << text;
  EXPECT_EQ(text.find("is not a Telvane recording, or one whose write-ahead log"),
            std::string::npos)
      << "the take being recorded is not called broken: " << text;
  const TakeRow* broken = row("broken");
  ASSERT_NE(broken, nullptr);
  EXPECT_FALSE(broken->Problem.empty());
  EXPECT_NE(text.find(broken->Problem.substr(broken->Problem.size() - 12)), std::string::npos)
      << "the reason is cut off: " << text;

  state->QueuedShortcuts.push_back({.Record = true});
  ASSERT_TRUE(until([&] { return state->Playback.TakeLine.starts_with("Saved as"); }));
  window.RenamePath = recorded;
  window.RenameTo = "Walk/to the door";
  ASSERT_TRUE(until([&] { return row("Walk/to the door") != nullptr; }));
  EXPECT_EQ(state->Playback.RecordingName, FileNameOf("Walk/to the door"));
  // "Delete <name>?"
  EXPECT_EQ(ShownName(window, recorded), "Walk/to the door");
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
  // Only how far the take has come is in memory while it is recorded.
  EXPECT_TRUE(state->Recorder.Samples.empty());
  EXPECT_EQ(state->Recorder.TakenSamples, 4u);
  EXPECT_EQ(state->Recorder.TakenSeconds, 0.03f);
  EXPECT_EQ(state->Playback.Timing.Filled, 2u);
  EXPECT_EQ(state->Playback.Timing.OnTime + state->Playback.Timing.Late, 2u);
  const TrackingSample newest = state->CurrentSample;
  EndRecordingAndReadBack();
  ASSERT_EQ(state->Recorder.Samples.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(state->Recorder.Samples[k].Time, static_cast<float>(static_cast<double>(k) / kRate))
        << k;
  }
  EXPECT_EQ(state->Playback.Timing.Filled, 2u);
  EXPECT_EQ(std::memcmp(&newest, &state->Recorder.Samples.back(), sizeof(TrackingSample)), 0);
  // The Playback window's figures give the stated rate and the counts of
  // the capture's timing flags.
  const std::vector<std::string> lines = FiguresShown();
  EXPECT_TRUE(Holds(lines, "Rate: stated 100.00 Hz, achieved 100.00 Hz")) << Joined(lines);
  EXPECT_TRUE(Holds(lines, "filled late: 2, missing: 0")) << Joined(lines);
}

// Markers take the recording's own clock (the time of its newest sample),
// whatever Pause was asked to do before or during the recording: in the
// window, in the take on disk and in the take's markers export. A sequence
// reads: a key pressed before the next frame (R, M, Space), or a number of
// frames of 10 ms. At 100 Hz the capture side takes the recording's first
// point in the frame after the one that asked for it: k frames after R the
// newest sample is at (k - 2) * 10 ms.
TEST_F(FrameWindowsTest, MarkersTakeTheRecordingsClockWhateverPauseWasAskedToDo) {
  const struct {
    const char* Steps;
    std::vector<double> Markers;
  } cases[] = {
      {"R 50 M 20 M 5 R 3", {0.48, 0.68}},
      // Space while recording pauses nothing: capture and clock go on.
      {"R 30 Space 30 M 10 Space 10 M 5 R 3", {0.58, 0.78}},
      // Pause in Live does not carry into the next recording.
      {"Space 5 R 40 M 5 R 3", {0.38}},
      // Nor does a paused playback.
      {"R 20 R 5 Space 5 Space 5 R 30 M 5 R 3", {0.28}},
      // The marker of the first frame, before the capture side started.
      {"R M 10 M 5 R 3", {0.0, 0.08}},
  };
  const ShortcutPresses kR{.Record = true}, kM{.Marker = true}, kSpace{.PlayPause = true};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Steps);
    TempFolder folder("telvane-markers");
    state = std::make_unique<AppState>();
    state->Recorder = CreateRecorder();
    state->Exports.DialogSearchPath = "";
    state->Takes.Folder = folder.Path.string();
    if (session != nullptr) CloseVirtualSession(session);
    capture = std::make_unique<InlineCapture>();
    StartSession();
    Frame(0.01);
    std::string take;  // the last one recorded, once its file is known
    std::istringstream steps(c.Steps);
    for (std::string step; steps >> step;) {
      if (step == "R") state->QueuedShortcuts.push_back(kR);
      if (step == "M") state->QueuedShortcuts.push_back(kM);
      if (step == "Space") state->QueuedShortcuts.push_back(kSpace);
      if (std::isdigit(static_cast<unsigned char>(step[0]))) {
        for (int frame = std::stoi(step); frame > 0; --frame) {
          Frame(0.01);
          EXPECT_FALSE(state->Paused && state->Recorder.Mode == RecorderMode::Recording);
          if (!state->Exports.RecordingTake.empty()) take = state->Exports.RecordingTake;
        }
      }
    }
    ASSERT_EQ(state->Recorder.Mode, RecorderMode::Live);
    std::vector<TakeMarker> expected;
    for (double time : c.Markers) {
      expected.push_back({static_cast<double>(static_cast<float>(time)),
                          "Marker " + std::to_string(expected.size() + 1)});
    }
    EXPECT_EQ(state->Playback.Markers, expected);

    // The last take, once it is complete on disk (a short one may be done
    // before its file's name was seen).
    const std::string saved = "Saved as ";
    const auto done = [&] {
      const std::string& line = state->Playback.TakeLine;
      return line.starts_with(saved) && (take.empty() || line == saved + take);
    };
    for (int i = 0; i < 400 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Frame(0.01);
    }
    ASSERT_TRUE(done()) << state->Playback.TakeLine;
    take = state->Playback.TakeLine.substr(saved.size());
    Take read;
    ASSERT_TRUE(ReadTake(take, read).Ok);
    EXPECT_EQ(read.Info.Markers, expected);
    CommandLine line;
    line.Command = CommandKind::Export;
    line.TakePath = take;
    line.MarkersPath = folder / "markers.csv";
    std::FILE* errors = std::tmpfile();
    ASSERT_EQ(ExportTake(line, errors, false), 0);
    std::fclose(errors);
    std::ifstream in(folder / "markers.csv", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), MarkersCsvText(expected));
  }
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
  EXPECT_EQ(state->Recorder.TakenSamples, 4u);
  EXPECT_EQ(state->Playback.Timing.OnTime, 4u);
  EndRecordingAndReadBack();
  // The frame that ended it may have asked for one more.
  ASSERT_GE(state->Recorder.Samples.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(state->Recorder.Samples[k].Time, 0.025f * static_cast<float>(k)) << k;
  }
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
  ASSERT_EQ(state->Recorder.TakenSamples, 3u);
  const TrackingSample last = state->CurrentSample;

  runtimeLost = true;
  for (int frame = 0; frame < 2; ++frame) Frame(0.02);
  SelectRuntimeLink(VirtualRuntimeLink());
  EXPECT_EQ(state->Recorder.Mode, RecorderMode::Live);
  EXPECT_FALSE(state->Capture.Seen.Appending);
  // The wake that found the runtime gone took its points before it looked.
  EndRecordingAndReadBack();
  ASSERT_EQ(state->Recorder.Samples.size(), 5u);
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
  state->Takes.Folder = takes.Path.string();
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
  // At 500 Hz over roughly 100 ms of recording, every sample in the take.
  FinishAllTakes(state->Takes);
  Take take;
  ASSERT_TRUE(ReadTake(state->Takes.StatusLine.substr(9), take).Ok) << state->Takes.StatusLine;
  EXPECT_GT(take.Samples.size(), 20u);
  EXPECT_EQ(take.Samples.size(), state->Capture.Seen.RecordedSamples);
  EXPECT_EQ(take.Timing.size(), take.Samples.size());
}

}  // namespace telvane
