/*
 * Builds the status bar's texts from StatusFacts and draws them as a bar along the bottom of the
 * main viewport. StatusItems makes the runtime, capture rate, transport, take problem and
 * missing-sample items in that order. StatusBarHeight measures the items joined by a five-space
 * gap and wrapped to the viewport's width, and DrawStatusBar uses that height for the side bar and
 * then writes the same joined text, so the bar grows with the wrapped lines.
 */
#include "panels/status_bar.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cinttypes>
#include <cstdio>

#include "capture/capture_rate.h"

namespace telvane {

namespace {

constexpr const char* kItemGap = "     ";
constexpr float kVerticalPadding = 3.0f;

std::string Joined(const std::vector<std::string>& items, const char* between) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += between;
    text += item;
  }
  return text;
}

std::string RateItem(const StatusFacts& facts) {
  char text[96];
  // Without an achieved rate yet, only the asked rate is shown with "measuring".
  if (!facts.AchievedRate) {
    std::snprintf(text, sizeof text, "Capture: %s, measuring",
                  CaptureRateText(facts.AskedRate).c_str());
  } else if (facts.AskedRate == kEveryFrame) {
    std::snprintf(text, sizeof text, "Capture: every frame, %.1f Hz achieved", *facts.AchievedRate);
  } else {
    // %g drops trailing zeros, so an asked 90 shows as "90 Hz".
    std::snprintf(text, sizeof text, "Capture: %.1f of %g Hz achieved", *facts.AchievedRate,
                  facts.AskedRate);
  }
  return text;
}

std::string MissingItem(const TimingCounts& counts) {
  char text[128];
  std::snprintf(text, sizeof text, "Missing samples: %" PRIu64, counts.Gap);
  std::string item = text;
  // The late and filled-in counts are added only when one of them is nonzero.
  if (counts.Late + counts.Filled > 0) {
    std::snprintf(text, sizeof text, " (%" PRIu64 " late, %" PRIu64 " filled in late)", counts.Late,
                  counts.Filled);
    item += text;
  }
  return item;
}

}  // namespace

std::string ByteSizeText(int64_t bytes) {
  const char* const units[] = {"KB", "MB", "GB", "TB"};
  // Below 1024 bytes the count is shown as is; negative sizes show as "0 B".
  if (bytes < 1024) return std::to_string(bytes < 0 ? 0 : bytes) + " B";
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // Each step divides by 1024, stopping at TB: 1536 bytes give "1.5 KB"; 3 × 1024³ bytes give "3.0
  // GB".
  while (value >= 1024.0 && unit + 1 < std::size(units)) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

std::vector<std::string> StatusItems(const StatusFacts& facts) {
  std::vector<std::string> items;
  std::string runtime = "Runtime: " + (facts.LinkTitle.empty() ? "none" : facts.LinkTitle);
  // A version text that names the link already ("OpenXR: Monado ...") stands
  // for both.
  if (!facts.LinkTitle.empty() && facts.RuntimeVersion.starts_with(facts.LinkTitle + ":")) {
    runtime = "Runtime: " + facts.RuntimeVersion;
  } else if (!facts.RuntimeVersion.empty()) {
    runtime += ", version " + facts.RuntimeVersion;
  }
  if (facts.RuntimeLost) runtime += " (lost)";
  items.push_back(runtime);
  items.push_back(RateItem(facts));
  std::string transport = facts.Transport;
  if (!facts.TakePath.empty()) {
    // The file's name only, so that the bar stays one line on a common
    // screen; the Playback window says where it is kept.
    const std::size_t slash = facts.TakePath.find_last_of("/\\");
    const std::string name =
        slash == std::string::npos ? facts.TakePath : facts.TakePath.substr(slash + 1);
    transport += " to " + name + " (" + ByteSizeText(facts.TakeBytes) + ")";
  }
  items.push_back(transport);
  if (!facts.TakeProblem.empty()) items.push_back(facts.TakeProblem);
  if (facts.HasTiming) items.push_back(MissingItem(facts.Timing));
  return items;
}

float StatusBarHeight(const std::vector<std::string>& items, float width) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const std::string text = Joined(items, kItemGap);
  // The wrap width is the bar's width less both side paddings, kept at least 1 pixel.
  const float wrap = width - 2.0f * style.WindowPadding.x;
  const ImVec2 size = ImGui::CalcTextSize(text.c_str(), nullptr, false, wrap > 1.0f ? wrap : 1.0f);
  // Padding of 3 pixels above and below the wrapped text.
  return size.y + 2.0f * kVerticalPadding;
}

void DrawStatusBar(const std::vector<std::string>& items) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const float height = StatusBarHeight(items, viewport->Size.x);
  // The vertical padding is set before the side bar is begun, so its window uses the same 3 pixels
  // StatusBarHeight counted.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding,
                      ImVec2(ImGui::GetStyle().WindowPadding.x, kVerticalPadding));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus;
  ImGui::BeginViewportSideBar(kStatusBarName, nullptr, ImGuiDir_Down, height, flags);
  ImGui::PopStyleVar();
  // A window moved over the bar goes behind it; popups stay in front.
  if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) {
    // Done each frame, so the bar stays on top of ordinary windows.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  }
  const std::string text = Joined(items, kItemGap);
  // A wrap position of 0 wraps at the window's right edge, matching the width measured for the
  // height.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  // The tooltip puts each item on its own line.
  if (ImGui::IsWindowHovered()) ImGui::SetTooltip("%s", Joined(items, "\n").c_str());
  ImGui::End();
}

}  // namespace telvane
