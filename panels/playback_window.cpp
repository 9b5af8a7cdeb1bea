#include "panels/playback_window.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <ctime>
#include <span>

#include "export/collada_export.h"
#include "export/csv_export.h"
#include "takes/take_open.h"

namespace telvane {

namespace {

constexpr ImU32 kLitButtonColour = 0xFFFF0000;  // opaque blue

bool LitButton(const char* label, bool lit) {
  if (lit) ImGui::PushStyleColor(ImGuiCol_Button, kLitButtonColour);
  const bool pressed = ImGui::Button(label);
  if (lit) ImGui::PopStyleColor(1);
  return pressed;
}

void DrawTransportButtons(Recorder& recorder, float& playbackTime, bool& paused) {
  const bool recording = recorder.Mode == RecorderMode::Recording;
  if (LitButton("Record", recording)) {
    if (recording) {
      recorder.Mode = RecorderMode::Live;
    } else {
      Clear(recorder);
      recorder.Mode = RecorderMode::Recording;
      recorder.Cursor = 0;
      playbackTime = 0.0f;
    }
  }
  ImGui::SameLine();

  const bool playing = recorder.Mode == RecorderMode::Playback;
  if (LitButton("Play", playing)) {
    if (playing) {
      recorder.Mode = RecorderMode::Live;
    } else {
      playbackTime = 0.0f;
      recorder.Mode = RecorderMode::Playback;
    }
  }
  ImGui::SameLine();

  if (ImGui::Button("Stop")) recorder.Mode = RecorderMode::Live;
  ImGui::SameLine();

  if (LitButton("Pause", paused)) paused = !paused;
}

const char* PromptText(ExportKind kind) {
  switch (kind) {
    case ExportKind::Csv:
      return "Save CSV export as:";
    case ExportKind::Dae:
      return "Save DAE export as:";
    case ExportKind::Open:
      return "Open recording:";
    case ExportKind::None:
      break;
  }
  return "";
}

// Where no dialog program exists: the destination is typed in the window and
// the export runs in the frame in which "Save" is pressed.
void DrawPathPrompt(Recorder& recorder, float& playbackTime, ovrSession session,
                    PlaybackWindowState& state) {
  if (state.PromptFor == ExportKind::None) return;
  ImGui::TextUnformatted(PromptText(state.PromptFor));
  ImGui::InputText("Path", &state.PromptPath);
  const bool opening = state.PromptFor == ExportKind::Open;
  if (ImGui::Button(opening ? "Open file" : "Save") && !state.PromptPath.empty()) {
    const ExportKind kind = state.PromptFor;
    state.PromptFor = ExportKind::None;
    if (opening) {
      OpenTake(state.PromptPath, recorder, playbackTime, state);
    } else {
      RunExport(kind, state.PromptPath, recorder, session, state);
    }
  }
  ImGui::SameLine();
  if (ImGui::Button("Cancel")) state.PromptFor = ExportKind::None;
}

}  // namespace

const char* ModeText(RecorderMode mode) {
  switch (mode) {
    case RecorderMode::Live:
      return "Live";
    case RecorderMode::Playback:
      return "Playback";
    case RecorderMode::Recording:
      return "Recording";
  }
  return "";
}

void RunExport(ExportKind kind, const std::string& path, const Recorder& recorder,
               ovrSession session, PlaybackWindowState& state) {
  state.ExportError.clear();
  ExportResult result;
  if (kind == ExportKind::Csv) {
    result = ExportCsv(recorder, path);
  } else if (kind == ExportKind::Dae) {
    const std::span recording(recorder.Samples.data(), recorder.Samples.size());
    result = ExportCollada(
        recording, state.RecordingHeadset ? *state.RecordingHeadset : ovr_GetHmdDesc(session), path,
        std::time(nullptr));
  }
  if (!result.Ok) {
    state.ExportError = "Export failed: " + path + ": " + result.Reason;
    state.ScrollToEnd = true;
  }
}

bool OpenTake(const std::string& path, Recorder& recorder, float& playbackTime,
              PlaybackWindowState& state) {
  TakeInfo info;
  const TakeReadResult read = OpenTakeInto(path, recorder, info);
  state.ScrollToEnd = true;
  if (!read.Ok) {
    state.OpenLine = read.Error;
    return false;
  }
  playbackTime = 0.0f;
  state.RecordingHeadset = info.HmdDesc;
  state.OpenLine = "Opened " + path;
  state.TakeLine.clear();
  return true;
}

namespace {

void RequestOpen(Recorder& recorder, float& playbackTime, const DialogOwner& owner,
                 PlaybackWindowState& state) {
  const SaveDialogResult chosen =
      RunSaveDialog(SaveFilter::Take, owner,
                    state.DialogSearchPath ? *state.DialogSearchPath : ProgramSearchPath());
  switch (chosen.Status) {
    case SaveDialogStatus::Chosen:
      OpenTake(chosen.Path, recorder, playbackTime, state);
      break;
    case SaveDialogStatus::Cancelled:
      break;
    case SaveDialogStatus::Unavailable:
      state.PromptFor = ExportKind::Open;
      state.ScrollToEnd = true;
      break;
  }
}

}  // namespace

void RequestExport(ExportKind kind, const Recorder& recorder, ovrSession session,
                   const DialogOwner& owner, PlaybackWindowState& state) {
  const SaveFilter filter = kind == ExportKind::Csv ? SaveFilter::Csv : SaveFilter::Dae;
  const SaveDialogResult chosen = RunSaveDialog(
      filter, owner, state.DialogSearchPath ? *state.DialogSearchPath : ProgramSearchPath());
  switch (chosen.Status) {
    case SaveDialogStatus::Chosen:
      RunExport(kind, chosen.Path, recorder, session, state);
      break;
    case SaveDialogStatus::Cancelled:
      break;
    case SaveDialogStatus::Unavailable:
      state.PromptFor = kind;
      state.ScrollToEnd = true;
      break;
  }
}

void DrawPlaybackWindow(Recorder& recorder, float& playbackTime, bool& paused, double frameSeconds,
                        const DialogOwner& owner, ovrSession session, PlaybackWindowState& state) {
  ImGui::Begin("Playback");

  DrawTransportButtons(recorder, playbackTime, paused);
  // Opening replaces the recording: not while one is being made.
  if (recorder.Mode != RecorderMode::Recording) {
    ImGui::SameLine();
    if (ImGui::Button("Open")) RequestOpen(recorder, playbackTime, owner, state);
  }

  if (!recorder.Samples.empty()) {
    if (ImGui::Button("Export CSV"))
      RequestExport(ExportKind::Csv, recorder, session, owner, state);
    if (ImGui::Button("Export DAE"))
      RequestExport(ExportKind::Dae, recorder, session, owner, state);
  }

  ImGui::LabelText("Mode", "%s", ModeText(recorder.Mode));

  if (recorder.Mode != RecorderMode::Live && !paused) {
    playbackTime = static_cast<float>(static_cast<double>(playbackTime) + frameSeconds);
  }

  if (!recorder.Samples.empty()) {
    const float length = recorder.Samples.back().Time;
    ImGui::LabelText("Recorded", "%0.2fs", static_cast<double>(length));
    if (recorder.Mode != RecorderMode::Recording) {
      if (playbackTime > length) playbackTime = length;
      ImGui::SliderFloat("Time", &playbackTime, 0.0f, length, "%.3f", 1.0f);
    }
  }

  DrawPathPrompt(recorder, playbackTime, session, state);
  if (!state.ExportError.empty()) ImGui::TextUnformatted(state.ExportError.c_str());
  if (!state.TakeLine.empty()) ImGui::TextUnformatted(state.TakeLine.c_str());
  if (!state.OpenLine.empty()) ImGui::TextUnformatted(state.OpenLine.c_str());
  if (state.ScrollToEnd) {
    ImGui::SetScrollHereY(1.0f);
    state.ScrollToEnd = false;
  }

  ImGui::End();
}

}  // namespace telvane
