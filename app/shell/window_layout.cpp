#include "app/shell/window_layout.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

namespace telvane {

namespace {

// The Scene in the middle, taking most of the space; the Headset, Devices
// and Output windows in a column on its left, the Controllers (a tab per
// device) and the Room Layout on its right; the Playback window's transport
// strip along the bottom over the whole width. The status bar's line stays
// free at the bottom.
const WindowPlacement kDefaultPlacements[] = {
    {"Scene", {306, 27}, {668, 562}},
    {"Playback", {8, 597}, {1264, 176}},
    {"Headset", {8, 27}, {290, 220}},
    {"Devices", {8, 255}, {290, 160}},
    {"Output", {8, 423}, {290, 166}},
    {"Controllers", {982, 27}, {290, 382}},
    {"Room Layout", {982, 417}, {290, 172}},
    {"Runtime", {306, 489}, {300, 100}},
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

namespace {

// A coordinate of the default layout where the main window has grown by
// extra: before `from` it stays, past `to` it moves by extra, in between it
// stretches, so that the stretch between them (the Scene's) takes all of it.
float Grown(float p, float from, float to, float extra) {
  if (p <= from) return p;
  if (p >= to) return p + extra;
  return from + (p - from) * (to - from + extra) / (to - from);
}

}  // namespace

WindowPlacement FitPlacement(const WindowPlacement& placement, ImVec2 display) {
  if (!(display.x > 0.0f) || !(display.y > 0.0f)) return placement;
  const float top = kDefaultPlacements[0].Pos.y;  // below the menu bar
  // Smaller than the default: everything shrinks alike.
  const float sx = std::min(display.x / kDefaultLayoutSize.x, 1.0f);
  const float sy = std::min(
      std::max(display.y - top - kBottomStrip, 1.0f) / (kDefaultLayoutSize.y - top - kBottomStrip),
      1.0f);
  // Larger: the Scene and the transport strip's slider take the space.
  const WindowPlacement& scene = kDefaultPlacements[0];
  const float extraX = std::max(display.x - kDefaultLayoutSize.x, 0.0f);
  const float extraY = std::max(display.y - kDefaultLayoutSize.y, 0.0f);
  const float sceneLeft = scene.Pos.x, sceneRight = scene.Pos.x + scene.Size.x;
  const float sceneBottom = scene.Pos.y + scene.Size.y;
  const auto x = [&](float p) { return Grown(p * sx, sceneLeft * sx, sceneRight * sx, extraX); };
  const auto y = [&](float p) {
    return Grown(top + (p - top) * sy, top, top + (sceneBottom - top) * sy, extraY);
  };
  WindowPlacement fitted = placement;
  const float left = std::floor(x(placement.Pos.x));
  const float upper = std::floor(y(placement.Pos.y));
  fitted.Pos = ImVec2(left, upper);
  // Never below the smallest window Dear ImGui draws (its default
  // WindowMinSize), or the window would not stand where the layout says.
  constexpr float kMinSide = 32.0f;
  fitted.Size =
      ImVec2(std::max(std::floor(x(placement.Pos.x + placement.Size.x)) - left, kMinSide),
             std::max(std::floor(y(placement.Pos.y + placement.Size.y)) - upper, kMinSide));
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
