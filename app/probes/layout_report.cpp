/*
 * Records where each top-level window and each recorded item lies in one frame of Dear ImGui, and
 * writes that as JSON to the path given at start. BeginLayoutReportFrame counts frames and, on the
 * reported frame, points gItems at an emptied list. RecordLastItem and RecordRect add to that list
 * only while the pointer is set. EndLayoutReportFrame turns the list into JSON with
 * LayoutReportJson, clears the pointer and writes the file, so Begin and End must bracket the same
 * frame.
 */
#include "app/probes/layout_report.h"

#include <imgui_internal.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "text/report.h"

namespace telvane {

namespace {

// Where the items of the reported frame go; set only during that frame.
std::vector<ReportedItem>* gItems = nullptr;

constexpr float kTolerance = 0.5f;  // pixels: rounding of item edges

// Only top-level windows drawn in this frame are listed; child windows, popups, tooltips and the
// implicit "Debug##Default" window are left out.
bool IsReportedWindow(const ImGuiWindow* window, int frame) {
  return window->LastFrameActive == frame && window->Active &&
         (window->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup |
                           ImGuiWindowFlags_Tooltip)) == 0 &&
         std::string_view(window->Name) != "Debug##Default";
}

// The tolerance lets an edge at 99.6 pass against an area starting at 100.
bool Inside(const ImVec2& min, const ImVec2& max, const ImRect& area) {
  return min.x >= area.Min.x - kTolerance && min.y >= area.Min.y - kTolerance &&
         max.x <= area.Max.x + kTolerance && max.y <= area.Max.y + kTolerance;
}

nlohmann::json Rect(const ImVec2& min, const ImVec2& max) {
  return {{"x", min.x}, {"y", min.y}, {"w", max.x - min.x}, {"h", max.y - min.y}};
}

}  // namespace

// A null path leaves Path empty, which turns every later call off.
LayoutReportState CreateLayoutReportState(const char* path) {
  LayoutReportState state;
  if (path != nullptr) state.Path = path;
  return state;
}

void BeginLayoutReportFrame(LayoutReportState& state) {
  if (state.Path.empty()) return;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // A new display size restarts the count, so windows get kLayoutReportFrame frames to settle
  // again.
  if (display.x != state.DisplaySize.x || display.y != state.DisplaySize.y) {
    state.DisplaySize = display;
    state.Frame = 0;
    state.Written = false;
  }
  // A reader that wants the layout again deletes the report.
  std::error_code error;
  // exists reports false when it fails with an error, so such an error also counts as a deleted
  // report and brings a new one.
  if (state.Written && !std::filesystem::exists(state.Path, error)) {
    state.Frame = 0;
    state.Written = false;
  }
  if (state.Written) return;
  // Once Written is set, the count stops, so the equality below holds on one frame per report.
  ++state.Frame;
  if (state.Frame == kLayoutReportFrame) {
    // One list is reused for every report; gItems points at it only until EndLayoutReportFrame.
    static std::vector<ReportedItem> items;
    items.clear();
    gItems = &items;
  }
}

void EndLayoutReportFrame(LayoutReportState& state) {
  // In every frame but the reported one, this is the only work done.
  if (gItems == nullptr) return;
  const std::string json = LayoutReportJson(*gItems);
  gItems = nullptr;
  // Written is set even if the write below fails; the file is then missing, so the next
  // BeginLayoutReportFrame resets the count and tries again kLayoutReportFrame frames later.
  state.Written = true;
  // Written next to the final name and renamed, so that a reader polling
  // for the file never sees half of it.
  const std::string partial = state.Path + ".partial";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) {
    Report("cannot write the layout report " + state.Path);
    return;
  }
  const bool written = std::fwrite(json.data(), 1, json.size(), file) == json.size();
  // Errors that appear only when the file is closed count as failures; on any failure the partial
  // file is removed and an earlier report stays as it was.
  if (std::fclose(file) != 0 || !written || std::rename(partial.c_str(), state.Path.c_str()) != 0) {
    Report("cannot write the layout report " + state.Path);
    std::remove(partial.c_str());
  }
}

bool RecordingLayoutItems() { return gItems != nullptr; }

void RecordRect(const char* window, const char* kind, std::string_view label, ImVec2 min,
                ImVec2 max, std::string_view value) {
  if (gItems == nullptr) return;
  ReportedItem item;
  item.Window = window;
  item.Kind = kind;
  item.Label.assign(label);
  item.Value.assign(value);
  item.Min = min;
  item.Max = max;
  gItems->push_back(std::move(item));
}

void RecordLastItem(const char* kind, const char* label, std::string_view value, float valueRoom,
                    bool lit) {
  if (gItems == nullptr) return;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Items of a window that skips its items are not recorded.
  if (window == nullptr || window->SkipItems) return;
  ReportedItem item;
  // Items drawn in child windows are filed under their top-level window, matching the windows
  // listed by LayoutReportJson.
  item.Window = window->RootWindow != nullptr ? window->RootWindow->Name : window->Name;
  item.Kind = kind;
  const char* shownEnd = ImGui::FindRenderedTextEnd(label);
  item.Label.assign(label, shownEnd);
  item.Value.assign(value);
  item.Min = ImGui::GetItemRectMin();
  item.Max = ImGui::GetItemRectMax();
  const float valueWidth =
      value.empty() ? 0.0f : ImGui::CalcTextSize(value.data(), value.data() + value.size()).x;
  // With valueRoom 100, a value 100.4 wide still counts as fitting and one 100.6 wide as cut off;
  // a valueRoom of 0 skips the width test.
  item.Clipped = !Inside(item.Min, item.Max, window->InnerClipRect) ||
                 (valueRoom > 0.0f && valueWidth > valueRoom + kTolerance);
  item.Lit = lit;
  item.Enabled = (GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled) == 0;
  gItems->push_back(std::move(item));
}

std::string LayoutReportJson(const std::vector<ReportedItem>& items) {
  const ImGuiContext& g = *GImGui;
  nlohmann::json windows = nlohmann::json::array();
  for (const ImGuiWindow* window : g.Windows) {
    if (!IsReportedWindow(window, g.FrameCount)) continue;
    // Content that needs more room than the window gives it is cut off (or
    // reachable only by scrolling).
    const ImVec2 room = window->InnerRect.GetSize();
    // Collapsed windows and windows without a title bar never count as cut. With
    // ContentSizeIdeal.y 500 and padding 8, the content needs 516, so a room of 515 is cut.
    const bool contentCut =
        !window->Collapsed && (window->Flags & ImGuiWindowFlags_NoTitleBar) == 0 &&
        (window->ContentSizeIdeal.x + 2.0f * window->WindowPadding.x > room.x + kTolerance ||
         window->ContentSizeIdeal.y + 2.0f * window->WindowPadding.y > room.y + kTolerance);
    nlohmann::json entry =
        Rect(window->Pos, ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y));
    entry["name"] = window->Name;
    entry["titleBarHeight"] = window->TitleBarHeight();
    entry["collapsed"] = window->Collapsed;
    entry["contentClipped"] = contentCut;
    windows.push_back(std::move(entry));
  }
  nlohmann::json reported = nlohmann::json::array();
  for (const ReportedItem& item : items) {
    nlohmann::json entry = Rect(item.Min, item.Max);
    entry["window"] = item.Window;
    entry["kind"] = item.Kind;
    entry["label"] = item.Label;
    entry["value"] = item.Value;
    entry["clipped"] = item.Clipped;
    entry["lit"] = item.Lit;
    entry["enabled"] = item.Enabled;
    reported.push_back(std::move(entry));
  }
  const nlohmann::json report = {
      {"display", {{"w", g.IO.DisplaySize.x}, {"h", g.IO.DisplaySize.y}}},
      {"windows", std::move(windows)},
      {"items", std::move(reported)},
  };
  // Texts from the runtime may hold bytes that are not UTF-8: replace them.
  return report.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace telvane
