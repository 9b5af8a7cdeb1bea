#include "app/frame_windows.h"

#include <imgui.h>

#include "panels/controller_windows.h"
#include "panels/headset_window.h"
#include "panels/playback_window.h"
#include "panels/room_layout_window.h"

namespace telvane {

namespace {

bool RuntimeLost(ovrSession session) {
  ovrSessionStatus status{};
  return OVR_SUCCESS(ovr_GetSessionStatus(session, &status)) && status.DisplayLost;
}

}  // namespace

void DrawFrameWindows(AppState& state, ovrSession session, double seconds,
                      const DialogOwner& owner) {
  if (session == nullptr) {
    ImGui::Begin("Error");
    ImGui::Text("Failed to create the session");
    ImGui::End();
    return;
  }
  // A runtime that went away ends a recording where it stands: the samples
  // so far stay for playback and export.
  if (RuntimeLost(session)) {
    if (state.Recorder.Mode == RecorderMode::Recording) state.Recorder.Mode = RecorderMode::Live;
    ImGui::Begin("Runtime");
    ImGui::Text("The runtime was lost");
    ImGui::End();
  }
  // The sample belongs to the clock before this frame's advance, which
  // happens in the playback window.
  state.CurrentSample =
      Update(state.Recorder, session, static_cast<double>(state.PlaybackTime), state.CurrentSample);
  DrawPlaybackWindow(state.Recorder, state.PlaybackTime, state.Paused, seconds, owner, session,
                     state.Playback);
  KeepTake(state.Takes, state.Recorder, session);
  if (state.Recorder.Mode == RecorderMode::Recording) {
    // A new take: its exports use the headset it is being recorded with.
    state.Playback.RecordingHeadset = state.Takes.Headset;
    state.Playback.OpenLine.clear();
  }
  if (state.Playback.TakeLine != state.Takes.StatusLine) {
    state.Playback.TakeLine = state.Takes.StatusLine;
    state.Playback.ScrollToEnd = true;
  }
  DrawHeadsetWindow(session, state.CurrentSample, state.HeadsetWindowState);
  DrawControllerWindows(session, state.CurrentSample);
  DrawRoomLayoutWindow(session, state.CurrentSample, state.ShowSensors);
}

}  // namespace telvane
