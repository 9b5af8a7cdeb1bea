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
// Remote windows go below it. The status bar's line stays free at the bottom.
const WindowPlacement kDefaultPlacements[] = {
    {"Playback", {8, 27}, {275, 231}},
    {"Controllers", {291, 27}, {187, 231}},
    {"Headset", {8, 266}, {470, 399}},
    {"VR Object 0", {8, 673}, {290, 100}},
    {"Runtime", {306, 673}, {172, 100}},
    {"Remote", {1082, 604}, {190, 169}},
    {"Left Touch", {486, 27}, {290, 746}},
    {"Right Touch", {784, 27}, {290, 746}},
    {"Room Layout", {1082, 27}, {190, 281}},
    {"Devices", {1082, 316}, {190, 62}},
    {"Output", {1082, 386}, {190, 210}},
    // Shown when asked for, over the others.
    {"Takes", {160, 120}, {900, 400}},
};
// Below the lowest window: the status bar and a gap above it.
constexpr float kBottomStrip = 27.0f;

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
  const float sy =
      std::max(display.y - top - kBottomStrip, 1.0f) / (kDefaultLayoutSize.y - top - kBottomStrip);
  WindowPlacement fitted = placement;
  fitted.Pos =
      ImVec2(std::floor(placement.Pos.x * sx), std::floor(top + (placement.Pos.y - top) * sy));
  // Never below the smallest window Dear ImGui draws (its default
  // WindowMinSize), or the window would not stand where the layout says.
  constexpr float kMinSide = 32.0f;
  fitted.Size = ImVec2(std::max(std::floor(placement.Size.x * sx), kMinSide),
                       std::max(std::floor(placement.Size.y * sy), kMinSide));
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

bool StandsAsFittedLayout(ImVec2 display) {
  constexpr float kTolerance = 1.0f;
  const auto near = [](ImVec2 a, ImVec2 b) {
    return std::fabs(a.x - b.x) <= kTolerance && std::fabs(a.y - b.y) <= kTolerance;
  };
  for (const WindowPlacement& defaultPlacement : kDefaultPlacements) {
    const ImGuiWindow* window = ImGui::FindWindowByName(defaultPlacement.Name);
    if (window == nullptr) continue;
    const WindowPlacement placement = FitPlacement(defaultPlacement, display);
    if (window->Collapsed || !near(window->Pos, placement.Pos) ||
        !near(window->SizeFull, placement.Size)) {
      return false;
    }
  }
  return true;
}

void FollowDisplaySize(LayoutFollow& follow) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (!(display.x > 0.0f) || !(display.y > 0.0f)) return;
  const bool changed = display.x != follow.Display.x || display.y != follow.Display.y;
  const bool first = follow.Display.x <= 0.0f;
  if (follow.Following && !first && !StandsAsFittedLayout(follow.Display)) {
    follow.Following = false;  // the user arranged the windows
  }
  if (changed && follow.Following && !first) ResetWindowLayout();
  follow.Display = display;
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
    // SizeFull: a size set this frame (a layout fitted to a new size) is
    // not in Size until the window is next begun.
    const float maxX = std::max(0.0f, display.x - window->SizeFull.x);
    const float maxY = std::max(topInset, display.y - titleHeight);
    const ImVec2 inside(std::clamp(window->Pos.x, 0.0f, maxX),
                        std::clamp(window->Pos.y, topInset, maxY));
    if (inside.x != window->Pos.x || inside.y != window->Pos.y) {
      ImGui::SetWindowPos(window->Name, inside, ImGuiCond_Always);
    }
  }
}

float DrawMainMenuBar(WindowVisibility& visibility, bool& showShortcuts, bool& showPlots,
                      LayoutFollow& follow) {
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
      if (ImGui::MenuItem("Reset Layout")) {
        ResetWindowLayout();
        follow.Following = true;
      }
      ImGui::MenuItem("Keyboard Shortcuts", "F1", &showShortcuts);
      ImGui::EndMenu();
    }
    height = ImGui::GetWindowSize().y;
    ImGui::EndMainMenuBar();
  }
  return height;
}

}  // namespace telvane
