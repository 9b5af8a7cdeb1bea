#include "panels/playback_window.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <set>

#include "capture/transport.h"
#include "runtime/virtual/virtual_headset.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/virtual_session.h"

namespace telvane {

namespace {

// The transport strip's first line: the buttons, then the rate, the mode and
// the take.
constexpr const char* kTransport = "[ Record ] [ Play ] [ Stop ] [ Pause ] [ Open ]";
// While recording, or while a dialog or request is pending, there is no
// "Open": it would replace the recording.
constexpr const char* kBusyTransport = "[ Record ] [ Play ] [ Stop ] [ Pause ]";
// While recording, "Marker" drops a marker.
constexpr const char* kRecordingTransport = "[ Record ] [ Play ] [ Stop ] [ Pause ] [ Marker ]";
// Under the time slider: the trim buttons and the replay toggle.
constexpr const char* kUnderSlider = "[ Set In ] [ Set Out ] [ ] Replay into Monado\n";
// The rest of the strip of a take of 0.5 s in Live, the cursor at its start.
const std::string kHalfSecondStrip = std::string(" { 90 Hz } Rate Live Mode Take: recording\n") +
                                     "{ 0.000 s } Time\n" + kUnderSlider;
constexpr const char* kHalfSecondRecorded = "0.50s Recorded\n";
constexpr const char* kExports =
    "[ Export CSV ] [ Export DAE ] [ Export glTF ] [ Export Table ] [ Export MCAP ]\n";

TrackingSample SampleAt(float time) {
  TrackingSample sample{};
  sample.Time = time;
  return sample;
}

class PlaybackWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session = OpenVirtualSession(VirtualHeadsetScenario{}, 2.0);
    ASSERT_NE(session, nullptr);
    StartHarness(harness);
  }
  void TearDown() override {
    StopHarness(harness);
    CloseVirtualSession(session);
  }

  void Record(std::initializer_list<float> times) {
    for (float time : times) AppendSample(recorder, SampleAt(time));
  }

  // The window alone, without the recorder's update.
  void DrawWindow() {
    DrawPlaybackWindow(recorder, playbackTime, paused, frameSeconds, state);
    colourStackLeft = colourStackLeft || !GImGui->ColorStack.empty();
  }
  // One frame as the program makes it: while recording, the capture side's
  // newest sample on the recording's own clock (one per frame here, the
  // first at 0); otherwise the recorder's update. Then the window.
  void DrawFrame() {
    if (recorder.Mode == RecorderMode::Recording) {
      captureClock = recorder.Samples.empty() ? 0.0 : captureClock + frameSeconds;
      current = SampleAt(static_cast<float>(captureClock));
      AppendSample(recorder, current);
    } else {
      current = Update(recorder, session, playbackTime, current);
    }
    DrawWindow();
  }

  std::function<void()> Window() {
    return [this] { DrawWindow(); };
  }
  std::function<void()> Frame() {
    return [this] { DrawFrame(); };
  }

  std::string Text() { return harness.WindowText["Playback"]; }

  bool Click(const char* label, const std::function<void()>& draw) {
    return ClickItem(harness, "Playback", label, draw);
  }

  // The colours of what is drawn at the top-left corner of the button: its
  // background among them. The mouse is kept off the window.
  std::set<ImU32> ButtonCornerColours(const char* label) {
    ImVec2 min, max;
    if (!FindItemRect(harness, "Playback", label, Window(), min, max)) return {};
    MoveMouse(harness, ImVec2(-FLT_MAX, -FLT_MAX));
    RunFrame(harness, Window());
    std::set<ImU32> colours;
    ImDrawData* data = ImGui::GetDrawData();
    for (int list = 0; list < data->CmdListsCount; ++list) {
      for (const ImDrawVert& vertex : data->CmdLists[list]->VtxBuffer) {
        if (vertex.pos.x == min.x && vertex.pos.y == min.y) colours.insert(vertex.col);
      }
    }
    return colours;
  }

  ImGuiHarness harness;
  ovrSession session = nullptr;
  Recorder recorder;
  float playbackTime = 0.0f;
  bool paused = false;
  double frameSeconds = 0.0;
  double captureClock = 0.0;
  PlaybackWindowState state;
  TrackingSample current{};
  bool colourStackLeft = false;
};

// Nothing is recorded before the first recording: the exports can do nothing
// yet (drawn disabled).
TEST_F(PlaybackWindowTest, RightAfterStartOffersNoExportAndNoLength) {
  recorder = CreateRecorder();
  frameSeconds = 0.5;
  RunFrames(harness, 3, Frame());
  EXPECT_EQ(Text(), std::string(kTransport) + " { 90 Hz } Rate Live Mode\n" + kExports);
  EXPECT_EQ(harness.LastFrameWindows, std::vector<std::string>{"Playback"});
  EXPECT_EQ(playbackTime, 0.0f);
}

TEST_F(PlaybackWindowTest, TransportButtonsInEveryMode) {
  const RecorderMode live = RecorderMode::Live, play = RecorderMode::Playback,
                     rec = RecorderMode::Recording;
  const struct {
    RecorderMode Before;
    const char* Button;
    RecorderMode After;
    bool Cleared;  // the recording emptied, cursor and clock back to 0
    float Clock;
  } cases[] = {
      // While recording the clock reads the recording's own (1.0 here).
      {live, "Record", rec, true, 0.0f},  {rec, "Record", live, false, 1.0f},
      {play, "Record", rec, true, 0.0f},  {live, "Play", play, false, 0.0f},
      {rec, "Play", play, false, 0.0f},   {play, "Play", live, false, 0.25f},
      {live, "Stop", live, false, 0.25f}, {rec, "Stop", live, false, 1.0f},
      {play, "Stop", live, false, 0.25f}, {live, "Pause", live, false, 0.25f},
      {rec, "Pause", rec, false, 1.0f},   {play, "Pause", play, false, 0.25f},
  };
  for (bool pausedBefore : {false, true}) {
    for (const auto& c : cases) {
      recorder = Recorder{};
      Record({0.0f, 0.5f, 1.0f});
      recorder.Mode = c.Before;
      recorder.Cursor = 1;
      playbackTime = 0.25f;
      paused = pausedBefore;
      RunFrames(harness, 2, Window());
      ASSERT_TRUE(Click(c.Button, Window()));
      const std::string what = std::to_string(static_cast<int>(c.Before)) + " " + c.Button;
      EXPECT_EQ(recorder.Mode, c.After) << what;
      EXPECT_EQ(recorder.Samples.size(), c.Cleared ? 0u : 3u) << what;
      EXPECT_EQ(recorder.Cursor, c.Cleared ? 0 : 1) << what;
      EXPECT_EQ(playbackTime, c.Clock) << what;
      // Pause holds a playback only, and ends when the playback does.
      const bool pauseToggled = std::strcmp(c.Button, "Pause") == 0;
      const bool playing = c.Before == play && c.After == play;
      EXPECT_EQ(paused, playing && pausedBefore != pauseToggled) << what;
    }
  }
  EXPECT_FALSE(colourStackLeft);
}

TEST_F(PlaybackWindowTest, LitButtonsAreBlueAndUnlitOnesKeepTheStyle) {
  const ImU32 blue = 0xFFFF0000;
  const ImU32 normal = ImGui::GetColorU32(ImGuiCol_Button);
  // A button that can do nothing now is drawn disabled: faded.
  const ImU32 faded = ImGui::GetColorU32(ImGuiCol_Button, ImGui::GetStyle().DisabledAlpha);
  const struct {
    RecorderMode Mode;
    bool Paused;
    const char* Lit;  // the one lit button, if any
  } cases[] = {
      {RecorderMode::Live, false, nullptr},
      {RecorderMode::Recording, false, "Record"},
      {RecorderMode::Playback, false, "Play"},
      {RecorderMode::Live, true, nullptr},  // the clock does not run in Live
  };
  Record({0.0f, 1.0f});
  for (const auto& c : cases) {
    recorder.Mode = c.Mode;
    paused = c.Paused;
    RunFrames(harness, 2, Window());
    for (const char* button : {"Record", "Play", "Stop", "Pause"}) {
      const bool lit = c.Lit != nullptr && std::strcmp(c.Lit, button) == 0;
      const std::set<ImU32> colours = ButtonCornerColours(button);
      EXPECT_EQ(colours.count(blue), lit ? 1u : 0u) << static_cast<int>(c.Mode) << " " << button;
      EXPECT_EQ(colours.count(normal) + colours.count(faded), lit ? 0u : 1u)
          << static_cast<int>(c.Mode) << " " << button;
    }
  }
  EXPECT_FALSE(colourStackLeft);
}

TEST_F(PlaybackWindowTest, PressingRecordHidesExportsLengthAndSliderInThatFrame) {
  Record({0.0f, 0.5f, 1.0f});
  frameSeconds = 1.0 / 60.0;
  RunFrames(harness, 2, Frame());
  ASSERT_TRUE(Click("Record", Frame()));
  // The frame in which "Record" was pressed.
  EXPECT_EQ(Text(), std::string(kRecordingTransport) + " 90 Hz Rate Recording Mode\n" + kExports);
  EXPECT_TRUE(recorder.Samples.empty());
  EXPECT_EQ(playbackTime, 0.0f);

  // The next frame brings the first sample: exports and length come back,
  // the slider stays hidden.
  RunFrame(harness, Frame());
  ASSERT_EQ(recorder.Samples.size(), 1u);
  EXPECT_EQ(recorder.Samples[0].Time, 0.0f);
  EXPECT_EQ(Text(), std::string(kRecordingTransport) +
                        " 90 Hz Rate Recording Mode Take: recording\n0.00s Recorded\n" + kExports);

  RunFrames(harness, 3, Frame());
  EXPECT_EQ(recorder.Samples.size(), 4u);
  ASSERT_TRUE(Click("Stop", Frame()));  // three frames, all recorded
  EXPECT_EQ(recorder.Mode, RecorderMode::Live);
  ASSERT_EQ(recorder.Samples.size(), 7u);
  EXPECT_EQ(recorder.Samples.back().Time, static_cast<float>(6.0 / 60.0));
  // The clock as the recording's last frame read it.
  EXPECT_EQ(Text(), std::string(kTransport) + " { 90 Hz } Rate Live Mode Take: recording\n" +
                        "{ 0.083 s } Time\n" + kUnderSlider + "0.10s Recorded\n" + kExports);
}

TEST_F(PlaybackWindowTest, MarkerDropsNumberedMarkersAtTheRecordingClockAndListsThem) {
  Record({0.0f, 0.5f});
  state.Markers = {{0.25, "of the last recording"}};
  frameSeconds = 0.25;
  RunFrames(harness, 2, Frame());
  ASSERT_TRUE(Click("Record", Frame()));
  EXPECT_TRUE(state.Markers.empty());  // a new recording starts without markers
  RunFrames(harness, 2, Frame());
  ASSERT_TRUE(Click("Marker", Frame()));
  // At the time of the sample the frame of the click recorded.
  const float first = recorder.Samples.back().Time;
  RunFrame(harness, Frame());
  ASSERT_TRUE(Click("Marker", Frame()));
  ASSERT_EQ(state.Markers.size(), 2u);
  EXPECT_EQ(state.Markers[0].Name, "Marker 1");
  EXPECT_EQ(state.Markers[1].Name, "Marker 2");
  EXPECT_EQ(state.Markers[0].Time, static_cast<double>(first));
  EXPECT_GT(state.Markers[1].Time, state.Markers[0].Time);
  EXPECT_EQ(Text().find("[ Export Markers ]"), std::string::npos);  // not while recording

  ASSERT_TRUE(Click("Stop", Frame()));
  RunFrame(harness, Frame());
  // Names from a take may hold anything: the list shows them as one line.
  state.Markers[1].Name = "line\nbreak";
  RunFrame(harness, Frame());
  const std::string text = Text();
  EXPECT_NE(text.find("[ Export Markers ]"), std::string::npos) << text;
  EXPECT_NE(text.find("Marker 1"), std::string::npos) << text;
  EXPECT_EQ(text.find("line\nbreak"), std::string::npos) << text;
  EXPECT_NE(text.find("line\xEF\xBF\xBD"
                      "break"),
            std::string::npos)
      << text;
  ASSERT_TRUE(Click("Export Markers", Frame()));
  EXPECT_EQ(state.Request.Kind, FileRequestKind::Markers);
}

// Pause holds a playback and nothing else: a pause asked for in Live ends
// there, a recording keeps its clock and every sample, and "Pause" is offered
// only while playing.
TEST_F(PlaybackWindowTest, ARecordingIsNeverPausedAndPauseIsOfferedOnlyWhilePlaying) {
  frameSeconds = 0.25;
  paused = true;
  RunFrame(harness, Frame());
  EXPECT_FALSE(paused);
  EXPECT_EQ(Text(), std::string(kTransport) + " { 90 Hz } Rate Live Mode\n" + kExports);
  ASSERT_TRUE(Click("Record", Frame()));
  RunFrames(harness, 2, Frame());
  ASSERT_TRUE(Click("Pause", Frame()));  // not offered: nothing happens
  RunFrame(harness, Frame());
  EXPECT_FALSE(paused);
  EXPECT_NE(Text().find(" Recording Mode "), std::string::npos) << Text();
  std::vector<float> times;
  for (const TrackingSample& sample : recorder.Samples) times.push_back(sample.Time);
  EXPECT_EQ(times, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f}));
  EXPECT_EQ(playbackTime, 1.25f);

  ASSERT_TRUE(Click("Stop", Frame()));
  ASSERT_TRUE(Click("Play", Frame()));
  ASSERT_TRUE(Click("Pause", Frame()));
  EXPECT_TRUE(paused);
  EXPECT_NE(Text().find(" Playback, paused Mode "), std::string::npos) << Text();
  const float held = playbackTime;
  RunFrames(harness, 2, Frame());
  EXPECT_EQ(playbackTime, held);
  // A playback that ends takes its pause with it.
  ASSERT_TRUE(Click("Record", Frame()));
  EXPECT_FALSE(paused);
}

TEST_F(PlaybackWindowTest, PlaybackStopsAtTheEndAndPlayRestartsFromZero) {
  Record({0.0f, 0.5f, 1.0f, 1.5f});
  frameSeconds = 0.5;
  RunFrames(harness, 2, Frame());
  ASSERT_TRUE(Click("Play", Frame()));
  EXPECT_EQ(playbackTime, 0.5f);  // reset, then advanced in the same frame
  RunFrames(harness, 5, Frame());
  EXPECT_EQ(recorder.Mode, RecorderMode::Playback);
  EXPECT_EQ(playbackTime, 1.5f);
  EXPECT_EQ(current.Time, 1.0f);  // the next-to-last sample
  EXPECT_TRUE(HasLine(harness, "{ 1.500 s } Time"));

  EXPECT_NE(Text().find(" Playback, end of take Mode "), std::string::npos) << Text();

  frameSeconds = 0.0;
  ASSERT_TRUE(Click("Play", Frame()));  // at the end: from the start again
  EXPECT_EQ(recorder.Mode, RecorderMode::Playback);
  EXPECT_EQ(playbackTime, 0.0f);
  EXPECT_EQ(recorder.Samples.size(), 4u);

  frameSeconds = 0.5;
  RunFrame(harness, Frame());
  frameSeconds = 0.0;
  ASSERT_TRUE(Click("Play", Frame()));  // lit, mid-take: back to Live, the clock kept
  EXPECT_EQ(recorder.Mode, RecorderMode::Live);
  EXPECT_EQ(playbackTime, 0.5f);
  frameSeconds = 0.5;
  RunFrames(harness, 3, Frame());
  EXPECT_EQ(playbackTime, 0.5f);  // held in Live
}

// Outside Recording the clock is capped at the recording's end; while
// recording it reads the recording's own clock.
TEST_F(PlaybackWindowTest, TheClockNeverPassesTheRecordingsEnd) {
  Record({0.0f, 2.0f});
  const struct {
    RecorderMode Mode;
    float Expected;
  } cases[] = {
      {RecorderMode::Live, 2.0f}, {RecorderMode::Playback, 2.0f}, {RecorderMode::Recording, 2.0f}};
  for (const auto& c : cases) {
    recorder.Mode = c.Mode;
    playbackTime = 9.0f;
    RunFrame(harness, Window());
    EXPECT_EQ(playbackTime, c.Expected) << static_cast<int>(c.Mode);
  }
  // With nothing recorded there is no length to cap at.
  Clear(recorder);
  recorder.Mode = RecorderMode::Live;
  playbackTime = 9.0f;
  RunFrame(harness, Window());
  EXPECT_EQ(playbackTime, 9.0f);
  EXPECT_EQ(Text(), std::string(kTransport) + " { 90 Hz } Rate Live Mode\n" + kExports);
}

// A take read from a file may end on any bits: the slider (which asserts on
// bounds outside about +-1.7e38) gets the last usable time, and the clock
// stays inside it, in every mode the slider is shown.
TEST_F(PlaybackWindowTest, TimesThatAreNotUsableNeverReachTheSlider) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    std::vector<float> Times;
    float Clock;  // before the frame
    float Length;
  } cases[] = {
      {{0.0f, 1.5f, nan}, 9.0f, 1.5f},
      {{0.0f, 1.5f, std::bit_cast<float>(0x7fc0ff00u)}, nan, 1.5f},
      {{0.0f, 1.5f, inf}, inf, 1.5f},
      {{0.0f, 1.5f, -inf}, -inf, 1.5f},
      {{0.0f, 2.0f, 3.0e38f}, 1.0f, 2.0f},
      {{0.0f, 2.0f, FLT_MAX}, 5.0f, 2.0f},
      {{0.0f, 2.0f, 2.0e9f, -4.0f}, -1.0f, 2.0f},
      {{nan, nan, nan}, 1.0f, 0.0f},
      {{-inf}, 1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    for (RecorderMode mode : {RecorderMode::Live, RecorderMode::Playback}) {
      recorder = CreateRecorder();
      for (float time : c.Times) AppendSample(recorder, SampleAt(time));
      recorder.Mode = mode;
      playbackTime = c.Clock;
      frameSeconds = 0.0;
      RunFrames(harness, 2, Frame());
      EXPECT_EQ(RecordingLength(recorder), c.Length);
      EXPECT_GE(playbackTime, 0.0f);
      EXPECT_LE(playbackTime, c.Length);
      EXPECT_NE(Text().find(" Time\n"), std::string::npos) << Text();
    }
  }
}

TEST_F(PlaybackWindowTest, TheClockAdvancesInDoubleAndIsStoredInSingle) {
  Record({0.0f, 10.0f});
  recorder.Mode = RecorderMode::Playback;
  playbackTime = 1.0f;
  // Rounded to single first, this would tie and stay at 1.0.
  frameSeconds = std::ldexp(1.0, -24) + std::ldexp(1.0, -50);
  RunFrame(harness, Window());
  EXPECT_EQ(playbackTime, std::nextafter(1.0f, 2.0f));
}

TEST_F(PlaybackWindowTest, ExportButtonsRaiseARequestAndGiveWayWhileADestinationIsChosen) {
  Record({0.0f, 0.5f});
  state.ExportLine = "Export failed: /x.csv: No such file or directory";
  RunFrames(harness, 2, Window());
  const std::pair<FileRequestKind, const char*> buttons[] = {
      {FileRequestKind::Csv, "Export CSV"},
      {FileRequestKind::Dae, "Export DAE"},
      {FileRequestKind::Gltf, "Export glTF"},
      {FileRequestKind::Table, "Export Table"},
      {FileRequestKind::Mcap, "Export MCAP"}};
  for (const auto& [kind, label] : buttons) {
    ASSERT_TRUE(Click(label, Window()));
    EXPECT_EQ(state.Request.Kind, kind);
    EXPECT_EQ(state.Request.Path, "");
    EXPECT_EQ(state.ExportLine, "");  // the last outcome goes with a new request
    // Until the request is served, and while the destination is chosen, no
    // second export is offered.
    RunFrame(harness, Window());
    EXPECT_EQ(Text(), kBusyTransport + kHalfSecondStrip + kHalfSecondRecorded +
                          "Choosing the export destination...\n");
    state.Request = {};
    state.ChoosingDestination = true;
    RunFrame(harness, Window());
    EXPECT_EQ(Text(), kBusyTransport + kHalfSecondStrip + kHalfSecondRecorded +
                          "Choosing the export destination...\n");
    state.ChoosingDestination = false;
    RunFrame(harness, Window());
    EXPECT_EQ(Text(), kTransport + kHalfSecondStrip + kHalfSecondRecorded + kExports);
  }
}

// A build without live output offers no replay into Monado, and nothing can
// switch it on.
TEST_F(PlaybackWindowTest, WithoutLiveOutputTheReplayToggleIsAbsent) {
  Record({0.0f, 0.5f});
  state.LiveOutputBuilt = false;
  RunFrames(harness, 2, Window());
  EXPECT_EQ(Text(), std::string(kTransport) + " { 90 Hz } Rate Live Mode Take: recording\n" +
                        "{ 0.000 s } Time\n[ Set In ] [ Set Out ]\n0.50s Recorded\n" + kExports);
  EXPECT_FALSE(Click("Replay into Monado", Window()));
  EXPECT_FALSE(state.ReplayIntoMonado);
}

TEST_F(PlaybackWindowTest, StatisticsShowUnderTheirHeaderOnceHandedOver) {
  Record({0.0f, 0.5f});
  const std::string items = kTransport + kHalfSecondStrip + kHalfSecondRecorded + kExports;
  RunFrames(harness, 2, Window());
  EXPECT_EQ(Text(), items);  // none handed over yet: no header
  state.StatisticsPending = true;
  RunFrame(harness, Window());
  EXPECT_EQ(Text(), items + "### Statistics ###\nComputing statistics...\n");
  state.StatisticsPending = false;
  state.StatisticsLines = {"Duration: 0.500 s", "Samples: 2"};
  RunFrame(harness, Window());
  EXPECT_EQ(Text(), items + "### Statistics ###\nDuration: 0.500 s\nSamples: 2\n");
  recorder.Samples = {};  // an empty recording has none to show
  RunFrame(harness, Window());
  EXPECT_EQ(Text().find("Statistics"), std::string::npos);
}

TEST_F(PlaybackWindowTest, SetInAndOutMarkTheStretchTheExportsCover) {
  Record({0.0f, 1.0f, 2.0f, 3.0f});
  RunFrames(harness, 2, Window());
  EXPECT_FALSE(ExportRange(recorder, state));
  playbackTime = 2.5f;
  ASSERT_TRUE(Click("Set Out", Window()));
  playbackTime = 1.25f;
  ASSERT_TRUE(Click("Set In", Window()));
  RunFrame(harness, Window());
  EXPECT_TRUE(HasLine(harness, "[ Set In ] [ Set Out ] [ Clear In/Out ]"));
  EXPECT_NE(Text().find("Exports cover 1.250 s to 2.500 s"), std::string::npos) << Text();
  const std::optional<TimeRange> range = ExportRange(recorder, state);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->From, 1.25);
  EXPECT_EQ(range->To, 2.5);
  // An end set past the other one takes it along.
  SetIn(state, 2.75f);
  EXPECT_EQ(*state.Out, 2.75f);
  SetOut(state, 0.5f);
  EXPECT_EQ(*state.In, 0.5f);
  ASSERT_TRUE(Click("Clear In/Out", Window()));
  EXPECT_FALSE(ExportRange(recorder, state));
  // Only In: the stretch runs to the end of the recording.
  SetIn(state, 1.0f);
  EXPECT_EQ(ExportRange(recorder, state)->To, 3.0);
}

TEST_F(PlaybackWindowTest, AnExportBeingWrittenShowsItsProgressAndCancel) {
  Record({0.0f, 0.5f});
  state.Exporting = true;
  state.ExportProgress = 0.25f;
  RunFrames(harness, 2, Window());
  EXPECT_EQ(Text().find("[ Export CSV ]"), std::string::npos);
  EXPECT_NE(Text().find("[ Cancel ]"), std::string::npos);
  ASSERT_TRUE(Click("Cancel", Window()));
  EXPECT_TRUE(state.CancelRequested);
}

TEST_F(PlaybackWindowTest, ThePromptAsksForThePathAndTheOutcomeLineClosesTheWindow) {
  Record({0.0f, 0.5f});
  const std::string buttons = kTransport + kHalfSecondStrip;
  const std::string lines = std::string(kHalfSecondRecorded) + kExports;
  const std::string items = buttons + lines;
  state.PromptFor = FileRequestKind::Csv;
  RunFrames(harness, 2, Window());
  // Right under the buttons, which stay in view.
  EXPECT_EQ(Text(), buttons + "Save CSV export as:\n{ } Path\n[ Save ] [ Cancel ]\n" + lines);

  ASSERT_TRUE(Click("Save", Window()));  // nothing typed yet: nothing happens
  EXPECT_EQ(state.PromptFor, FileRequestKind::Csv);
  EXPECT_EQ(state.Request.Kind, FileRequestKind::None);
  ASSERT_TRUE(Click("Cancel", Window()));
  EXPECT_EQ(state.PromptFor, FileRequestKind::None);
  RunFrames(harness, 2, Window());
  EXPECT_EQ(Text(), items);

  state.PromptFor = FileRequestKind::Dae;
  state.PromptPath = "/tmp/scene.dae";
  RunFrame(harness, Window());
  EXPECT_TRUE(HasLine(harness, "Save DAE export as:"));
  ASSERT_TRUE(Click("Save", Window()));
  EXPECT_EQ(state.PromptFor, FileRequestKind::None);
  EXPECT_EQ(state.Request.Kind, FileRequestKind::Dae);
  EXPECT_EQ(state.Request.Path, "/tmp/scene.dae");

  state.PromptFor = FileRequestKind::Gltf;
  RunFrame(harness, Window());
  EXPECT_TRUE(HasLine(harness, "Save glTF export as:"));
  state.PromptFor = FileRequestKind::None;

  state.Request = {};
  state.ExportLine = "Exported 2 samples to /tmp/scene.dae";
  RunFrame(harness, Window());
  EXPECT_EQ(Text(), buttons + state.ExportLine + "\n" + lines);
}

TEST(Transport, PlayAtTheEndOfATakePlaysItAgainAndTheStateSaysWhereItStands) {
  Recorder recorder = CreateRecorder();
  for (float t : {0.0f, 0.5f, 1.0f}) {
    TrackingSample sample{};
    sample.Time = t;
    AppendSample(recorder, sample);
  }
  float clock = 0.0f;
  const struct {
    RecorderMode Mode;
    bool Paused;
    float Clock;
    const char* State;
  } states[] = {
      {RecorderMode::Live, false, 0.3f, "Live"},
      {RecorderMode::Live, true, 0.3f, "Live"},
      {RecorderMode::Recording, false, 0.3f, "Recording"},
      {RecorderMode::Recording, true, 0.3f, "Recording"},
      {RecorderMode::Playback, false, 0.3f, "Playback"},
      {RecorderMode::Playback, true, 0.3f, "Playback, paused"},
      {RecorderMode::Playback, false, 1.0f, "Playback, end of take"},
      {RecorderMode::Playback, true, 1.0f, "Playback, end of take"},
  };
  for (const auto& s : states) {
    recorder.Mode = s.Mode;
    EXPECT_STREQ(TransportStateText(recorder, s.Paused, s.Clock), s.State);
  }

  recorder.Mode = RecorderMode::Playback;
  clock = 0.5f;
  TogglePlayback(recorder, clock);  // mid-take: back to Live
  EXPECT_EQ(recorder.Mode, RecorderMode::Live);
  EXPECT_EQ(clock, 0.5f);
  recorder.Mode = RecorderMode::Playback;
  clock = 1.0f;
  TogglePlayback(recorder, clock);  // at the end: from the start again
  EXPECT_EQ(recorder.Mode, RecorderMode::Playback);
  EXPECT_EQ(clock, 0.0f);
}

}  // namespace
}  // namespace telvane
