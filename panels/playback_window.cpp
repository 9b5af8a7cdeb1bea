#include "panels/playback_window.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "capture/transport.h"
#include "panels/lit_button.h"
#include "panels/value_bar.h"

namespace telvane {

namespace {

void DrawTransportButtons(Recorder& recorder, float& playbackTime, bool& paused,
                          PlaybackWindowState& state) {
  if (LitButton("Record", recorder.Mode == RecorderMode::Recording)) {
    RecordOrEnd(recorder, playbackTime, state);
  }
  ImGui::SameLine();
  const bool playing = recorder.Mode == RecorderMode::Playback;
  if (OfferedButton(
          "Play", playing,
          PlayOffered(recorder) ? nullptr : "Nothing to play: record a take or open one")) {
    TogglePlayback(recorder, playbackTime);
    paused = false;
  }
  ImGui::SameLine();
  if (OfferedButton(
          "Stop", false,
          recorder.Mode == RecorderMode::Live ? "Nothing to stop: live already" : nullptr)) {
    StopTransport(recorder);
  }
  ImGui::SameLine();
  const char* noPause = nullptr;
  if (recorder.Mode == RecorderMode::Recording) {
    noPause = "A recording is never paused: it keeps every sample";
  } else if (!PauseOffered(recorder)) {
    noPause = "Pause holds a playback: nothing is playing";
  }
  if (OfferedButton("Pause", paused, noPause)) TogglePause(recorder, paused);
  if (recorder.Mode == RecorderMode::Recording) {
    ImGui::SameLine();
    if (ImGui::Button("Marker")) DropMarkerNow(recorder, state);
  }
}

void DrawOpenButton(const Recorder& recorder, PlaybackWindowState& state) {
  if (!OpenOffered(recorder, state)) return;
  ImGui::SameLine();
  if (ImGui::Button("Open")) state.Request = FileRequest{FileRequestKind::OpenTake, {}};
}

void AskForExport(PlaybackWindowState& state, FileRequestKind kind, std::string path) {
  state.Request = FileRequest{kind, std::move(path)};
  state.ExportLine.clear();
}

// One export at a time: the buttons give way to the export's progress while
// it is written, and to a note while the destination is being chosen or a
// request waits to be served.
void DrawExportButtons(const Recorder& recorder, PlaybackWindowState& state) {
  if (state.Exporting) {
    // A bar of its own width, so that "Cancel" stays inside the window.
    ImGui::ProgressBar(state.ExportProgress, ImVec2(ImGui::GetFontSize() * 12.0f, 0.0f));
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) state.CancelRequested = true;
    return;
  }
  if (state.ChoosingDestination || state.Request.Kind != FileRequestKind::None) {
    ImGui::TextUnformatted("Choosing the export destination...");
    return;
  }
  const char* whyNot =
      !HasRecording(recorder) ? "Nothing to export: record a take or open one" : nullptr;
  // On one line, so that the strip keeps its room.
  if (OfferedButton("Export CSV", false, whyNot)) AskForExport(state, FileRequestKind::Csv, {});
  ImGui::SameLine();
  if (OfferedButton("Export DAE", false, whyNot)) AskForExport(state, FileRequestKind::Dae, {});
  ImGui::SameLine();
  if (OfferedButton("Export glTF", false, whyNot)) AskForExport(state, FileRequestKind::Gltf, {});
  ImGui::SameLine();
  if (OfferedButton("Export Table", false, whyNot)) AskForExport(state, FileRequestKind::Table, {});
  ImGui::SameLine();
  if (OfferedButton("Export MCAP", false, whyNot)) AskForExport(state, FileRequestKind::Mcap, {});
  if (!state.Markers.empty() && recorder.Mode != RecorderMode::Recording) {
    ImGui::SameLine();
    if (ImGui::Button("Export Markers")) AskForExport(state, FileRequestKind::Markers, {});
  }
}

const char* PromptText(FileRequestKind kind) {
  switch (kind) {
    case FileRequestKind::Csv:
      return "Save CSV export as:";
    case FileRequestKind::Dae:
      return "Save DAE export as:";
    case FileRequestKind::Gltf:
      return "Save glTF export as:";
    case FileRequestKind::Markers:
      return "Save markers as:";
    case FileRequestKind::OpenTake:
      return "Open recording:";
    case FileRequestKind::DevicesCsv:
      return "Save Devices CSV export as:";
    case FileRequestKind::Table:
      return "Save table export as:";
    case FileRequestKind::Mcap:
      return "Save MCAP export as:";
    case FileRequestKind::None:
      break;
  }
  return "";
}

// Where no dialog program exists: the destination is typed in the window.
void DrawPathPrompt(PlaybackWindowState& state) {
  if (state.PromptFor == FileRequestKind::None) return;
  const bool opening = state.PromptFor == FileRequestKind::OpenTake;
  ImGui::TextUnformatted(PromptText(state.PromptFor));
  if (std::exchange(state.FocusPrompt, false)) ImGui::SetKeyboardFocusHere();
  const bool entered =
      ImGui::InputText("Path", &state.PromptPath, ImGuiInputTextFlags_EnterReturnsTrue);
  const bool escaped = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
                       ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
  const bool submitted = ImGui::Button(opening ? "Open file" : "Save") || entered;
  if (submitted && !state.PromptPath.empty()) {
    AskForExport(state, state.PromptFor, state.PromptPath);
    state.PromptFor = FileRequestKind::None;
  }
  ImGui::SameLine();
  if (ImGui::Button("Cancel") || escaped) state.PromptFor = FileRequestKind::None;
}

// A status line wraps at the window's edge instead of being cut off.
void DrawStatusLine(const std::string& line) {
  if (line.empty()) return;
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(line.c_str());
  ImGui::PopTextWrapPos();
}

// The figures under a header of their own, open at first; nothing before
// the shell has handed any over.
void DrawStatistics(const Recorder& recorder, const PlaybackWindowState& state) {
  if (recorder.Samples.empty()) return;
  if (!state.StatisticsPending && state.StatisticsLines.empty()) return;
  if (!ImGui::CollapsingHeader("Statistics", ImGuiTreeNodeFlags_DefaultOpen)) return;
  if (state.StatisticsPending) {
    ImGui::TextUnformatted("Computing statistics...");
    return;
  }
  for (const std::string& line : state.StatisticsLines) ImGui::TextUnformatted(line.c_str());
}

// "Set In" and "Set Out" under the slider, the stretch they mark and a way to
// clear it; the ends are drawn on the slider.
void DrawTrim(const Recorder& recorder, PlaybackWindowState& state, float playbackTime,
              ImVec2 sliderMin, ImVec2 sliderMax, float length) {
  if (ImGui::Button("Set In")) SetIn(state, playbackTime);
  ImGui::SameLine();
  if (ImGui::Button("Set Out")) SetOut(state, playbackTime);
  const std::optional<TimeRange> range = ExportRange(recorder, state);
  if (!range) return;
  ImGui::SameLine();
  if (ImGui::Button("Clear In/Out")) {
    state.In.reset();
    state.Out.reset();
    return;
  }
  ImGui::Text("Exports cover %.3f s to %.3f s", range->From, range->To);
  // The ends on the slider, where its grab would stand for them.
  const float grab = ImGui::GetStyle().GrabMinSize;
  const float left = sliderMin.x + grab * 0.5f, right = sliderMax.x - grab * 0.5f;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (const double end : {range->From, range->To}) {
    const float x = length > 0.0f ? left + (right - left) * static_cast<float>(end / length) : left;
    draw->AddLine(ImVec2(x, sliderMin.y), ImVec2(x, sliderMax.y), IM_COL32(255, 200, 0, 255), 2.0f);
  }
}

// A tick on the slider at each marker.
void DrawMarkerTicks(const std::vector<TakeMarker>& markers, ImVec2 sliderMin, ImVec2 sliderMax,
                     float length) {
  const float grab = ImGui::GetStyle().GrabMinSize;
  const float left = sliderMin.x + grab * 0.5f, right = sliderMax.x - grab * 0.5f;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (const TakeMarker& marker : markers) {
    if (!(length > 0.0f) || !(marker.Time >= 0.0 && marker.Time <= length)) continue;
    const float x = left + (right - left) * static_cast<float>(marker.Time / length);
    draw->AddLine(ImVec2(x, sliderMin.y), ImVec2(x, sliderMax.y), IM_COL32(80, 220, 255, 255),
                  1.0f);
  }
}

// The markers, each renameable while the recording is made; their names as
// they came from a take otherwise, shown as printable text.
void DrawMarkerList(const Recorder& recorder, PlaybackWindowState& state, float& playbackTime) {
  if (state.Markers.empty()) return;
  if (!ImGui::CollapsingHeader("Markers", ImGuiTreeNodeFlags_DefaultOpen)) return;
  const bool renaming = recorder.Mode == RecorderMode::Recording;
  for (std::size_t i = 0; i < state.Markers.size(); ++i) {
    TakeMarker& marker = state.Markers[i];
    ImGui::PushID(static_cast<int>(i));
    if (recorder.Mode == RecorderMode::Playback) {
      // A click takes the playback to the marker.
      char time[32];
      std::snprintf(time, sizeof time, "%.3f s", marker.Time);
      if (ImGui::SmallButton(time)) playbackTime = static_cast<float>(marker.Time);
    } else {
      ImGui::Text("%.3f s", marker.Time);
    }
    ImGui::SameLine();
    if (renaming) {
      if (ImGui::InputText("##name", &marker.Name)) LimitMarkerName(marker.Name);
    } else {
      ImGui::TextUnformatted(CleanMarkerName(marker.Name).c_str());
    }
    ImGui::PopID();
  }
}

// The rate choice while not recording; the rate in use while recording.
void DrawRateChoice(const Recorder& recorder, PlaybackWindowState& state) {
  if (recorder.Mode == RecorderMode::Recording) {
    ImGui::LabelText("Rate", "%s", CaptureRateText(state.CaptureRate).c_str());
    return;
  }
  std::vector<double> rates(std::begin(kCaptureRateChoices), std::end(kCaptureRateChoices));
  // A rate given on the command line or by the headset that is not among
  // the choices is offered too.
  if (std::find(rates.begin(), rates.end(), state.CaptureRate) == rates.end())
    rates.push_back(state.CaptureRate);
  if (ImGui::BeginCombo("Rate", CaptureRateText(state.CaptureRate).c_str())) {
    for (double rate : rates) {
      const bool chosen = rate == state.CaptureRate;
      if (ImGui::Selectable(CaptureRateText(rate).c_str(), chosen)) state.CaptureRate = rate;
      if (chosen) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
  }
}

void DrawTimingCounts(const PlaybackWindowState& state) {
  if (!state.HasTiming) return;
  const TimingCounts& counts = state.Timing;
  ImGui::LabelText(
      "Samples", "%llu on time, %llu late, %llu filled, %llu gaps",
      static_cast<unsigned long long>(counts.OnTime), static_cast<unsigned long long>(counts.Late),
      static_cast<unsigned long long>(counts.Filled), static_cast<unsigned long long>(counts.Gap));
  if (counts.Filled + counts.Gap > 0) {
    DrawStatusLine("The capture fell behind its rate: samples were filled in late or are gaps");
  }
}

}  // namespace

std::optional<TimeRange> ExportRange(const Recorder& recorder, const PlaybackWindowState& state) {
  if ((!state.In && !state.Out) || !HasRecording(recorder)) return std::nullopt;
  const double last = static_cast<double>(recorder.Samples.empty() ? recorder.TakenSeconds
                                                                   : recorder.Samples.back().Time);
  return TimeRange{state.In ? static_cast<double>(*state.In) : 0.0,
                   state.Out ? static_cast<double>(*state.Out) : last};
}

void SetIn(PlaybackWindowState& state, float playbackTime) {
  state.In = playbackTime;
  if (state.Out && *state.Out < playbackTime) state.Out = playbackTime;
}

void SetOut(PlaybackWindowState& state, float playbackTime) {
  state.Out = playbackTime;
  if (state.In && *state.In > playbackTime) state.In = playbackTime;
}

void RecordOrEnd(Recorder& recorder, float& playbackTime, PlaybackWindowState& state) {
  if (recorder.Mode != RecorderMode::Recording) state.Markers.clear();
  ToggleRecording(recorder, playbackTime);
}

bool DropMarkerNow(const Recorder& recorder, PlaybackWindowState& state) {
  if (recorder.Mode != RecorderMode::Recording) return false;
  return DropMarker(state.Markers, RecordingClock(recorder));
}

bool OpenOffered(const Recorder& recorder, const PlaybackWindowState& state) {
  return recorder.Mode != RecorderMode::Recording && !state.ChoosingDestination &&
         state.Request.Kind == FileRequestKind::None;
}

void DrawPlaybackWindow(Recorder& recorder, float& playbackTime, bool& paused, double frameSeconds,
                        PlaybackWindowState& state) {
  ImGui::Begin("Playback");

  // The transport strip: the buttons, the rate, the mode and the take on one
  // line, the time slider over the whole width under it with In and Out
  // beside it; everything else follows.
  DrawTransportButtons(recorder, playbackTime, paused, state);
  DrawOpenButton(recorder, state);
  const float em = ImGui::GetFontSize();
  ImGui::SameLine(0.0f, em);
  ImGui::SetNextItemWidth(em * 6.0f);
  DrawRateChoice(recorder, state);
  ImGui::SameLine(0.0f, em);
  ImGui::SetNextItemWidth(em * 11.0f);
  ImGui::LabelText("Mode", "%s", TransportStateText(recorder, paused, playbackTime));
  if (HasRecording(recorder)) {
    ImGui::SameLine(0.0f, em);
    ImGui::Text("Take: %s", state.RecordingName.c_str());
  }

  AdvanceTransportClock(recorder, paused, frameSeconds, playbackTime);

  if (HasRecording(recorder)) {
    // A take read from a file may end on any time: the slider is given a
    // length it accepts, and the clock stays inside it.
    const float length = RecordingLength(recorder);
    if (recorder.Mode != RecorderMode::Recording) {
      if (!(playbackTime <= length)) playbackTime = length;
      if (playbackTime < 0.0f) playbackTime = 0.0f;
      ImGui::SetNextItemWidth(
          -(ImGui::CalcTextSize("Time").x + ImGui::GetStyle().ItemInnerSpacing.x));
      MarkedSlider("Time", playbackTime, 0.0f, length, "%.3f s");
      const ImVec2 sliderMin = ImGui::GetItemRectMin(), sliderMax = ImGui::GetItemRectMax();
      DrawMarkerTicks(state.Markers, sliderMin, sliderMax, length);
      DrawTrim(recorder, state, playbackTime, sliderMin, sliderMax, length);
      if (state.LiveOutputBuilt) {
        ImGui::SameLine(0.0f, em);
        ImGui::Checkbox("Replay into Monado", &state.ReplayIntoMonado);
      }
    }
  }
  // Under the strip, so that they are seen without scrolling it away.
  DrawPathPrompt(state);
  DrawStatusLine(state.ExportLine);
  DrawStatusLine(state.TakeLine);
  DrawStatusLine(state.OpenLine);
  if (HasRecording(recorder)) {
    ImGui::LabelText("Recorded", "%0.2fs", static_cast<double>(RecordingLength(recorder)));
  }
  DrawExportButtons(recorder, state);
  DrawTimingCounts(state);
  DrawMarkerList(recorder, state, playbackTime);

  DrawStatistics(recorder, state);

  ImGui::End();
}

}  // namespace telvane
