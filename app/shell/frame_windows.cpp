#include "app/shell/frame_windows.h"

#include <SDL.h>
#include <imgui.h>

#include <cstdlib>
#include <filesystem>

#include "app/jobs/take_opening.h"
#include "app/probes/layout_report.h"
#include "app/shell/window_layout.h"
#include "capture/transport.h"
#include "panels/controller_windows.h"
#include "panels/headset_window.h"
#include "panels/playback_window.h"
#include "panels/room_layout_window.h"
#include "panels/shortcuts.h"

namespace telvane {

namespace {

// Hands the samples recorded since the last call to the take's writer and
// follows the take's state into the Playback window.
void KeepTakeOnDisk(AppState& state, ovrSession session) {
  KeepTake(state.Takes, state.Recorder, session);
  if (state.Recorder.Mode == RecorderMode::Recording) {
    // A new take: its exports use the headset it is being recorded with, and
    // propose its file's name.
    state.Playback.RecordingHeadset = state.Takes.Headset;
    state.Playback.OpenLine.clear();
    if (state.Takes.Current) {
      const std::string path = TakeStatus(*state.Takes.Current).Path;
      if (!path.empty()) state.Playback.RecordingName = std::filesystem::path(path).stem().string();
    }
  }
  // No export may be written over the file of the take being recorded.
  state.Exports.RecordingTake =
      state.Takes.Current ? TakeStatus(*state.Takes.Current).Path : std::string();
  state.Playback.TakeLine = state.Takes.StatusLine;
}

// The shortcut keys pressed this frame, unless a text field takes the keys.
// The SDL backend indexes Dear ImGui's key state by SDL scancode.
ShortcutPresses ReadShortcutPresses() {
  const ImGuiIO& io = ImGui::GetIO();
  ShortcutPresses presses;
  if (io.WantTextInput) return presses;
  const auto pressed = [](SDL_Scancode key) { return ImGui::IsKeyPressed(key, false); };
  const bool plain = !io.KeyCtrl && !io.KeyAlt && !io.KeySuper;
  presses.PlayPause = plain && pressed(SDL_SCANCODE_SPACE);
  presses.Record = plain && pressed(SDL_SCANCODE_R);
  presses.Stop = plain && pressed(SDL_SCANCODE_S);
  presses.Open = io.KeyCtrl && !io.KeyAlt && pressed(SDL_SCANCODE_O);
  presses.Help = pressed(SDL_SCANCODE_F1);
  return presses;
}

bool RuntimeLost(ovrSession session) {
  ovrSessionStatus status{};
  return OVR_SUCCESS(ovr_GetSessionStatus(session, &status)) && status.DisplayLost;
}

void DrawSessionWindows(AppState& state, ovrSession session, double seconds,
                        const DialogOwner& owner) {
  if (session == nullptr) {
    ImGui::Begin("Error");
    ImGui::Text("Failed to create the session");
    ImGui::End();
    return;
  }
  KeepTitleBarsOnScreen(DrawMainMenuBar(state.Windows, state.ShowShortcuts));
  // A runtime that went away ends a recording where it stands: the samples
  // so far stay for playback and export.
  if (RuntimeLost(session)) {
    if (state.Recorder.Mode == RecorderMode::Recording) StopTransport(state.Recorder);
    ImGui::Begin("Runtime");
    ImGui::Text("The runtime was lost");
    ImGui::End();
  }
  // The sample belongs to the clock before this frame's advance, which
  // happens in the playback window.
  state.CurrentSample =
      Update(state.Recorder, session, static_cast<double>(state.PlaybackTime), state.CurrentSample);
  // Keys act where the buttons would, after the frame's sample.
  ApplyShortcuts(ReadShortcutPresses(), state.Recorder, state.PlaybackTime, state.Paused,
                 state.Playback, state.ShowShortcuts);
  if (IsShown(state.Windows, "Playback")) {
    DrawPlaybackWindow(state.Recorder, state.PlaybackTime, state.Paused, seconds, state.Playback);
  } else {
    AdvancePlaybackTime(state.Recorder, state.Paused, seconds, state.PlaybackTime);
  }
  if (IsShown(state.Windows, "Headset")) {
    DrawHeadsetWindow(session, state.CurrentSample, state.HeadsetWindowState);
  }
  DrawControllerWindows(session, state.CurrentSample, state.Windows);
  if (IsShown(state.Windows, "Room Layout")) {
    DrawRoomLayoutWindow(session, state.CurrentSample, state.ShowSensors);
  }
  DrawShortcutsWindow(state.ShowShortcuts);
  KeepTakeOnDisk(state, session);
  ServeOpenRequest(state.Recorder, state.PlaybackTime, state.Playback);
  ServeExportRequests(state.Exports, state.Playback, state.Recorder, session, owner);
}

}  // namespace

void CaptureWithoutDrawing(AppState& state, ovrSession session, double seconds) {
  if (session == nullptr) return;
  if (RuntimeLost(session)) {
    // The next drawn frame tells why the recording ended.
    StopTransport(state.Recorder);
    return;
  }
  state.CurrentSample =
      Update(state.Recorder, session, static_cast<double>(state.PlaybackTime), state.CurrentSample);
  AdvancePlaybackTime(state.Recorder, state.Paused, seconds, state.PlaybackTime);
  KeepTakeOnDisk(state, session);
}

void DrawFrameWindows(AppState& state, ovrSession session, double seconds,
                      const DialogOwner& owner) {
  if (!state.WindowsPrepared) {
    state.WindowsPrepared = true;
    AddDefaultPlacementsWhereUnset();
    state.LayoutReport = CreateLayoutReportState(std::getenv(kLayoutReportEnvVar));
  }
  BeginLayoutReportFrame(state.LayoutReport);
  DrawSessionWindows(state, session, seconds, owner);
  EndLayoutReportFrame(state.LayoutReport);
}

}  // namespace telvane
