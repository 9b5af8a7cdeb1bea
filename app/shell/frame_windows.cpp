#include "app/shell/frame_windows.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/jobs/open_take_request.h"
#include "app/probes/layout_report.h"
#include "app/shell/capture_exchange.h"
#include "app/shell/frame_output.h"
#include "app/shell/shortcut_keys.h"
#include "app/shell/status_facts.h"
#include "app/shell/window_layout.h"
#include "capture/transport.h"
#include "panels/controller_windows.h"
#include "panels/devices_window.h"
#include "panels/headset_window.h"
#include "panels/playback_window.h"
#include "panels/room_layout_window.h"
#include "panels/scene_trails.h"
#include "panels/scene_window.h"
#include "panels/shortcuts.h"
#include "panels/status_bar.h"
#include "panels/takes_window.h"
#include "quality/statistics_text.h"

namespace telvane {

namespace {

// Follows the takes on disk into the Playback window: where the take being
// recorded goes, or why it is not kept; once it is complete there, its
// samples become the recording to play.
void KeepTakeOnDisk(AppState& state) {
  const CapturePublished& seen = state.Capture.Seen;
  KeepTake(state.Takes, seen.RecordingNumber, seen.Appending, state.Playback.Markers);
  const TakeWriter* current = state.Takes.Current.Writer.get();
  // No export may be written over the file of the take being recorded.
  state.Exports.RecordingTake = current != nullptr ? TakeStatus(*current).Path : std::string();
  if (state.Recorder.Mode == RecorderMode::Recording) {
    // The last recording's timing and devices are no longer the recording's.
    state.Opened = TakeExtras{};
    state.Exports.TakeOnDisk = state.Exports.RecordingTake;
  }
  if (current != nullptr) {
    // A new take: its exports use the headset it is being recorded with, and
    // propose its file's name.
    state.Playback.RecordingHeadset = state.Takes.Headset;
    state.Playback.OpenLine.clear();
    if (!state.Exports.RecordingTake.empty()) {
      state.Exports.TakeOnDisk = state.Exports.RecordingTake;
      state.Playback.RecordingName =
          std::filesystem::path(state.Exports.RecordingTake).stem().string();
      state.Playback.RecordingPath = state.Exports.RecordingTake;
    }
  }
  state.Playback.TakeLine = state.Takes.StatusLine;
  // Unless another recording has begun, or a take was opened meanwhile.
  const bool wanted = FollowsCapture(state) && state.Recorder.Mode != RecorderMode::Recording &&
                      state.Recorder.Samples.empty();
  if (!state.Takes.Completed.empty()) {
    const std::string completed = std::exchange(state.Takes.Completed, std::string());
    if (wanted) {
      state.ReadingBack = std::make_unique<TakeReadingJob>();
      StartTakeReading(*state.ReadingBack, completed);
    }
  }
  if (state.ReadingBack && TakeReadingFinished(*state.ReadingBack)) {
    if (wanted)
      (void)AdoptRecordedTake(*state.ReadingBack, state.Recorder, state.Playback, &state.Opened);
    state.ReadingBack.reset();
  }
}

// The timing and devices of the recording in memory.
RecordingExtras RecordingExtrasOf(const AppState& state) {
  return {state.Opened.Timing, &state.Opened.Devices};
}

// Whether the recording has extra devices: the take being recorded's, as the
// capture side counted them, until it is in memory.
bool RecordingHasDevices(const AppState& state) {
  if (state.Recorder.Samples.empty() && FollowsCapture(state)) {
    return state.Capture.Seen.RecordedDevices;
  }
  return !state.Opened.Devices.Devices.empty();
}

// The shortcut keys pressed since the last frame, each in its turn, unless
// the keyboard belongs to a text field, a modal pop-up or a file dialog.
void ApplyQueuedShortcuts(AppState& state) {
  std::vector<ShortcutPresses> queued = std::exchange(state.QueuedShortcuts, {});
  if (!ShortcutsHaveTheKeyboard(state.Playback.ChoosingDestination)) return;
  for (const ShortcutPresses& presses : queued) {
    ApplyShortcuts(presses, state.Recorder, state.PlaybackTime, state.Paused, state.Playback,
                   state.ShowShortcuts);
  }
}

bool SameCaptureTiming(const TakeStatistics& a, const TakeStatistics& b) {
  return a.StatedRate == b.StatedRate && a.TimingRecorded == b.TimingRecorded &&
         a.LateSamples == b.LateSamples && a.FilledSamples == b.FilledSamples &&
         a.MissingSamples == b.MissingSamples;
}

// Follows the recording with the statistics worker and hands its newest
// figures to the Playback window as text.
void ShowStatistics(AppState& state) {
  WantPlotSeries(state.Statistics, state.Plots.Show);
  const std::uint64_t generation = state.Statistics.Generation;  // written on this thread only
  FollowRecording(state.Statistics, state.Recorder);
  if (state.Statistics.Generation != generation) {
    // Another recording: In and Out were marks on the last one.
    state.Playback.In.reset();
    state.Playback.Out.reset();
    state.Figures.reset();
    if (state.Recorder.Mode == RecorderMode::Recording) {
      // A recording that starts has no timing until the capture side counts
      // its samples (it never does for one taken every frame).
      state.Playback.HasTiming = false;
      state.Playback.Timing = {};
      state.Playback.RecordingRate.reset();
    }
  }
  if (auto plots = TakeNewPlotSeries(state.Statistics)) {
    state.Plots.Recording = std::move(plots);
    state.Plots.ViewStart = state.Plots.ViewEnd = 0.0;  // a new recording: all of it
  }
  bool remake = false;
  if (auto stats = TakeNewStatistics(state.Statistics)) {
    state.Figures = std::move(stats);
    remake = true;
  }
  // The worker sees the samples only: the rate and the late, filled and
  // missing counts are the capture's. Samples taken every frame have no grid
  // to be late against: their counts are not shown as figures.
  const TimingCounts* counts =
      state.Playback.HasTiming && state.Playback.RecordingRate ? &state.Playback.Timing : nullptr;
  TakeStatistics timing;
  UseCaptureTiming(timing, state.Playback.RecordingRate, counts);
  remake = remake || !SameCaptureTiming(timing, state.FiguresTiming);
  if (state.Figures && remake) {
    TakeStatistics shown = *state.Figures;
    UseCaptureTiming(shown, timing.StatedRate, counts);
    state.Playback.StatisticsLines = StatisticsLines(shown);
    state.FiguresTiming = std::move(timing);
  }
  state.Playback.StatisticsPending = StatisticsPending(state.Statistics);
}

// For the layout report: where the camera puts each device in the picture
// (on the screen), with its colour and distance, and the key's rectangle.
void ReportScenePoints(const SceneWindowState& scene) {
  if (!RecordingLayoutItems() || scene.PictureWidth <= 0) return;
  const ImVec2 origin = scene.PictureOrigin;
  RecordRect(kSceneWindowName, "ScenePicture", "picture", origin,
             ImVec2(origin.x + static_cast<float>(scene.PictureWidth),
                    origin.y + static_cast<float>(scene.PictureHeight)),
             "");
  RecordRect(kSceneWindowName, "SceneKey", "key", scene.KeyMin, scene.KeyMax, "");
  for (const SceneMark& mark : scene.Geometry.Marks) {
    const auto pixel = ProjectToPixel(scene.Projection, mark.Position);
    if (!pixel) continue;
    const ImVec2 at(origin.x + pixel->X, origin.y + pixel->Y);
    char value[64];
    std::snprintf(value, sizeof value, "#%02X%02X%02X %.4f %s", mark.Colour & 0xFF,
                  (mark.Colour >> 8) & 0xFF, (mark.Colour >> 16) & 0xFF, pixel->Depth,
                  mark.Tracked ? "tracked" : "faded");
    RecordRect(kSceneWindowName, "ScenePoint", mark.Name, at, at, value);
  }
}

// The Scene window: in Playback its trails come from the recording, up to
// the playback cursor.
void DrawScene(AppState& state, const RuntimeState& runtime, const DevicesShown& devices,
               const RecordingExtras& extras) {
  SceneFrame frame;
  frame.Sample = &state.CurrentSample;
  frame.Devices = &devices;
  frame.Runtime = &runtime;
  frame.Playback = state.Recorder.Mode == RecorderMode::Playback;
  frame.Now = state.SceneClock;
  frame.ShowSensors = state.ShowSensors;
  std::vector<SceneTrail> recorded;
  if (frame.Playback && state.Scene.TrailSeconds > 0.0f) {
    RecordedTrails(std::span(state.Recorder.Samples.data(), state.Recorder.Samples.size()),
                   extras.Devices, static_cast<std::size_t>(state.Recorder.Cursor),
                   state.Scene.TrailSeconds, recorded);
  }
  frame.RecordedTrails = recorded;
  DrawSceneWindow(state.Scene, frame);
  ReportScenePoints(state.Scene);
}

void DrawSessionWindows(AppState& state, CaptureShared* capture, double seconds,
                        const DialogOwner& owner) {
  if (capture == nullptr) {
    ImGui::Begin("Error");
    ImGui::Text("Failed to create the session");
    ImGui::End();
    return;
  }
  FollowDisplaySize(state.Layout);
  KeepTitleBarsOnScreen(
      DrawMainMenuBar(state.Windows, state.ShowShortcuts, state.Plots.Show, state.Layout));
  // The newest sample and runtime state; a runtime that went away has ended
  // a recording where it stood, the samples so far kept.
  ExchangeWithCapture(state, *capture);
  const RuntimeState& runtime = state.Capture.Seen.Runtime;
  if (runtime.RuntimeLost) {
    ImGui::Begin("Runtime");
    ImGui::Text("The runtime was lost");
    ImGui::End();
  }
  if (state.Recorder.Mode == RecorderMode::Playback) {
    state.CurrentSample = Update(state.Recorder, nullptr, static_cast<double>(state.PlaybackTime),
                                 state.CurrentSample);
  }
  // Keys act where the buttons would, after the frame's sample.
  ApplyQueuedShortcuts(state);
  if (IsShown(state.Windows, "Playback")) {
    DrawPlaybackWindow(state.Recorder, state.PlaybackTime, state.Paused, seconds, state.Playback);
  } else {
    AdvanceTransportClock(state.Recorder, state.Paused, seconds, state.PlaybackTime);
  }
  // In Playback the windows mark what the recording does not hold.
  const bool playback = state.Recorder.Mode == RecorderMode::Playback;
  if (IsShown(state.Windows, "Headset")) {
    const std::optional<ovrHmdDesc>& recorded = state.Playback.RecordingHeadset;
    DrawHeadsetWindow(runtime, state.CurrentSample, state.HeadsetWindowState, playback,
                      recorded ? &*recorded : nullptr);
  }
  DrawControllerWindows(runtime, state.CurrentSample, state.Windows, playback);
  const RecordingExtras extras = RecordingExtrasOf(state);
  const DevicesShown devices =
      state.Recorder.Mode == RecorderMode::Playback
          ? RecordedDevices(*extras.Devices, static_cast<std::size_t>(state.Recorder.Cursor),
                            std::span(state.Recorder.Samples.data(), state.Recorder.Samples.size()))
          : LiveDevices(state.Capture.Seen.Devices, state.Capture.Seen.Rates);
  if (IsShown(state.Windows, "Devices")) {
    DrawDevicesWindow(devices, state.Recorder, RecordingHasDevices(state), state.Playback);
  }
  if (IsShown(state.Windows, "Room Layout")) {
    DrawRoomLayoutWindow(runtime, state.CurrentSample, state.ShowSensors, playback, devices);
  }
  state.SceneClock += seconds;
  if (IsShown(state.Windows, kSceneWindowName)) DrawScene(state, runtime, devices, extras);
  FeedLivePlots(state.Plots, state.CurrentSample, seconds, state.Recorder.Mode);
  DrawPlotsWindow(state.Plots, state.Recorder.Mode, state.PlaybackTime, state.Playback.Markers);
  // Live samples reach the output from the capture thread, each as it is
  // taken; a played take's from here, at the playback time.
  ServeOutput(state, state.Recorder.Mode == RecorderMode::Playback, extras.Devices);
  DrawShortcutsWindow(state.ShowShortcuts);
  if (IsShown(state.Windows, kTakesWindowName)) {
    ServeTakesWindow(state);
    DrawTakesWindow(state.TakesBrowser.Window, OpenOffered(state.Recorder, state.Playback));
  }
  KeepTakeOnDisk(state);
  DrawStatusBar(StatusItems(GatherStatusFacts(state)));
  if (ServeOpenRequest(state.Recorder, state.PlaybackTime, state.Playback, &state.Opened)) {
    state.Capture.Following = false;
    state.Exports.TakeOnDisk.clear();
  }
  ServeExportRequests(state.Exports, state.Playback, state.Recorder, runtime.HmdDesc, owner,
                      RecordingExtrasOf(state));
  ShowStatistics(state);
}

}  // namespace

void CaptureWithoutDrawing(AppState& state, CaptureShared* capture, double seconds) {
  if (capture == nullptr) return;
  ExchangeWithCapture(state, *capture);
  AdvanceTransportClock(state.Recorder, state.Paused, seconds, state.PlaybackTime);
  KeepTakeOnDisk(state);
}

void DrawFrameWindows(AppState& state, CaptureShared* capture, double seconds,
                      const DialogOwner& owner) {
  if (!state.WindowsPrepared) {
    state.WindowsPrepared = true;
    AddDefaultPlacementsWhereUnset();
    state.LayoutReport = CreateLayoutReportState(std::getenv(kLayoutReportEnvVar));
  }
  BeginLayoutReportFrame(state.LayoutReport);
  DrawSessionWindows(state, capture, seconds, owner);
  EndLayoutReportFrame(state.LayoutReport);
}

}  // namespace telvane
