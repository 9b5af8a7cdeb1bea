#include "app/shell/window_layout.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

namespace telvane {

namespace {

// Three columns and a strip for the room plan. The widths come from the
// longest texts: the headset's capability list, the controllers' four-number
// orientations ("-0.92, -0.11, -0.37, -0.00") beside labels such as
// "Thumb X NDZ", and "VR Object 3 connected"; the heights from the number of
// rows each window shows; the Playback window has room for a finished
// take's rows (its exports and the outcome lines) and its transport row with
// "Open". The room plan is as wide as its strip, so the Devices, Output and
// Remote windows go below it.
const WindowPlacement kDefaultPlacements[] = {
    {"Playback", {8, 27}, {275, 250}},       {"Controllers", {291, 27}, {187, 250}},
    {"Headset", {8, 285}, {470, 399}},       {"VR Object 0", {8, 692}, {290, 100}},
    {"Runtime", {306, 692}, {172, 100}},     {"Remote", {1082, 623}, {190, 169}},
    {"Left Touch", {486, 27}, {290, 765}},   {"Right Touch", {784, 27}, {290, 765}},
    {"Room Layout", {1082, 27}, {190, 281}}, {"Devices", {1082, 316}, {190, 62}},
    {"Output", {1082, 386}, {190, 229}},
};

void Place(ImGuiWindowSettings& settings, const WindowPlacement& placement) {
  settings.Pos = ImVec2ih(static_cast<short>(placement.Pos.x), static_cast<short>(placement.Pos.y));
  settings.Size =
      ImVec2ih(static_cast<short>(placement.Size.x), static_cast<short>(placement.Size.y));
  settings.Collapsed = false;
}

}  // namespace

std::span<const WindowPlacement> DefaultWindowPlacements() { return kDefaultPlacements; }

void AddDefaultPlacementsWhereUnset() {
  for (const WindowPlacement& placement : kDefaultPlacements) {
    const ImGuiID id = ImHashStr(placement.Name);
    if (ImGui::FindWindowSettings(id) != nullptr || ImGui::FindWindowByID(id) != nullptr) continue;
    ImGuiWindowSettings* settings = ImGui::CreateNewWindowSettings(placement.Name);
    if (settings != nullptr) Place(*settings, placement);
  }
}

WindowPlacement FitPlacement(const WindowPlacement& placement, ImVec2 display) {
  if (!(display.x > 0.0f) || !(display.y > 0.0f)) return placement;
  const float top = kDefaultPlacements[0].Pos.y;  // below the menu bar
  const float sx = display.x / kDefaultLayoutSize.x;
  const float sy = (display.y - top) / (kDefaultLayoutSize.y - top);
  WindowPlacement fitted = placement;
  fitted.Pos =
      ImVec2(std::floor(placement.Pos.x * sx), std::floor(top + (placement.Pos.y - top) * sy));
  fitted.Size = ImVec2(std::floor(placement.Size.x * sx), std::floor(placement.Size.y * sy));
  return fitted;
}

void ResetWindowLayout() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  for (const WindowPlacement& defaultPlacement : kDefaultPlacements) {
    const WindowPlacement placement = FitPlacement(defaultPlacement, display);
    if (ImGuiWindow* window = ImGui::FindWindowByName(placement.Name)) {
      ImGui::SetWindowPos(window->Name, placement.Pos, ImGuiCond_Always);
      ImGui::SetWindowSize(window->Name, placement.Size, ImGuiCond_Always);
      ImGui::SetWindowCollapsed(window->Name, false, ImGuiCond_Always);
      continue;
    }
    ImGuiWindowSettings* settings = ImGui::FindWindowSettings(ImHashStr(placement.Name));
    if (settings == nullptr) settings = ImGui::CreateNewWindowSettings(placement.Name);
    if (settings != nullptr) Place(*settings, placement);
  }
  ImGui::MarkIniSettingsDirty();
}

void KeepTitleBarsOnScreen(float topInset) {
  const ImGuiContext& g = *GImGui;
  const ImVec2 display = g.IO.DisplaySize;
  if (display.x <= 0.0f || display.y <= 0.0f) return;
  for (ImGuiWindow* window : g.Windows) {
    if ((window->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup |
                          ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_NoTitleBar)) != 0) {
      continue;
    }
    const float titleHeight = window->TitleBarHeight();
    const float maxX = std::max(0.0f, display.x - window->Size.x);
    const float maxY = std::max(topInset, display.y - titleHeight);
    const ImVec2 inside(std::clamp(window->Pos.x, 0.0f, maxX),
                        std::clamp(window->Pos.y, topInset, maxY));
    if (inside.x != window->Pos.x || inside.y != window->Pos.y) {
      ImGui::SetWindowPos(window->Name, inside, ImGuiCond_Always);
    }
  }
}

float DrawMainMenuBar(WindowVisibility& visibility, bool& showShortcuts, bool& showPlots) {
  float height = 0.0f;
  if (ImGui::BeginMainMenuBar()) {
    if (ImGui::BeginMenu("Window")) {
      for (const WindowPlacement& placement : kDefaultPlacements) {
        // "Runtime" appears only when the runtime is lost.
        if (std::string_view(placement.Name) == "Runtime") continue;
        bool shown = IsShown(visibility, placement.Name);
        if (ImGui::MenuItem(placement.Name, nullptr, &shown)) {
          SetShown(visibility, placement.Name, shown);
        }
      }
      ImGui::MenuItem("Plots", nullptr, &showPlots);
      ImGui::Separator();
      if (ImGui::MenuItem("Reset Layout")) ResetWindowLayout();
      ImGui::MenuItem("Keyboard Shortcuts", "F1", &showShortcuts);
      ImGui::EndMenu();
    }
    height = ImGui::GetWindowSize().y;
    ImGui::EndMainMenuBar();
  }
  return height;
}

}  // namespace telvane
