/*
 * Turns the shell's per-frame key presses into transport and window actions and lists the
 * shortcuts for the help window. ApplyShortcuts handles the presses in a fixed order within one
 * frame: help, In and Out, marker, record, stop, play or pause, then open. DrawShortcutsWindow
 * shows the same table ShortcutTexts returns, so both always match.
 */
#include "panels/shortcuts.h"

#include <imgui.h>

#include "capture/transport.h"

namespace telvane {

namespace {

// The table's order is the order shown in the help window.
const ShortcutText kShortcuts[] = {
    {"Space", "Play a recording; pause or resume it"},
    {"R", "Record; end the recording"},
    {"S", "Stop"},
    {"Ctrl+O", "Open a take"},
    {"F1", "Show or hide these shortcuts"},
    {"I", "Set In: exports start here"},
    {"O", "Set Out: exports end here"},
    {"M", "Drop a marker while recording"},
};

}  // namespace

std::span<const ShortcutText> ShortcutTexts() { return kShortcuts; }

void ApplyShortcuts(const ShortcutPresses& presses, Recorder& recorder, float& playbackTime,
                    bool& paused, PlaybackWindowState& state, bool& showHelp) {
  if (presses.Help) showHelp = !showHelp;
  // In and Out belong to a recording that is not being made.
  if (recorder.Mode != RecorderMode::Recording && HasRecording(recorder)) {
    if (presses.SetIn) SetIn(state, playbackTime);
    if (presses.SetOut) SetOut(state, playbackTime);
  }
  if (presses.Marker) DropMarkerNow(recorder, state);
  if (presses.Record) RecordOrEnd(recorder, playbackTime, state);
  if (presses.Stop) StopTransport(recorder);
  // Space in Live starts playing a recording if one exists; at the end of the take it plays again
  // from the start; otherwise it goes to TogglePause.
  if (presses.PlayPause) {
    if (recorder.Mode == RecorderMode::Live) {
      if (HasRecording(recorder)) {
        TogglePlayback(recorder, playbackTime);
        paused = false;
      }
    } else if (AtEndOfTake(recorder, playbackTime)) {
      TogglePlayback(recorder, playbackTime);  // from the start again
      paused = false;
    } else {
      TogglePause(recorder, paused);
    }
  }
  // Ctrl+O only files a request for an open dialog, and only where Open is offered.
  if (presses.Open && OpenOffered(recorder, state)) {
    state.Request = FileRequest{FileRequestKind::OpenTake, {}};
  }
}

void DrawShortcutsWindow(bool& showHelp) {
  if (!showHelp) return;
  // The close button clears showHelp through the pointer.
  ImGui::Begin("Keyboard Shortcuts", &showHelp, ImGuiWindowFlags_AlwaysAutoResize);
  // Two columns as wide as their texts: the window fits them whole.
  if (ImGui::BeginTable("shortcuts", 2, ImGuiTableFlags_SizingFixedFit)) {
    for (const ShortcutText& shortcut : kShortcuts) {
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(shortcut.Keys);
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(shortcut.Action);
    }
    ImGui::EndTable();
  }
  ImGui::End();
}

}  // namespace telvane
