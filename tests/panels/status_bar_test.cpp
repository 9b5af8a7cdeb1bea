/*
 * Checks the status bar: StatusItems turns StatusFacts into the texts shown, ByteSizeText formats
 * take sizes, and DrawStatusBar with StatusBarHeight lays the texts out at the bottom of the main
 * window inside a Dear ImGui harness. The drawing tests run a few frames, so window sizes and
 * order settle before they read Dear ImGui's internal window list.
 */
#include "panels/status_bar.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "tests/support/imgui_harness.h"

namespace telvane {
namespace {

TEST(StatusBar, SaysLinkRateTransportTakeAndMissingSamples) {
  StatusFacts live;
  live.LinkTitle = "virtual headset";
  live.RuntimeVersion = "1.26.0";
  live.AskedRate = 90.0;
  live.Transport = "Live";

  // Each set of facts copies the one before it and adds to it.
  StatusFacts measured = live;
  // 89.96 Hz shows as 90.0, with one decimal, against the asked 90.
  measured.AchievedRate = 89.96;

  StatusFacts recording = measured;
  recording.Transport = "Recording";
  // Only the file name of the take path is shown, and 1572864 bytes read as 1.5 MB.
  recording.TakePath = "/data/takes/2026-12-17T04-36-22Z.telvane";
  recording.TakeBytes = 3 * 1024 * 1024 / 2;
  recording.HasTiming = true;
  // Timing gives a missing count of 1 with its 3 late and 2 filled samples; the first value, 900,
  // does not appear in the text.
  recording.Timing = {900, 3, 2, 1};

  StatusFacts everyFrame;
  everyFrame.LinkTitle = "OpenXR";
  everyFrame.RuntimeVersion = "OpenXR: Monado 25";
  everyFrame.RuntimeLost = true;
  // An asked rate of 0 reads as every frame, with the achieved rate after it.
  everyFrame.AskedRate = 0.0;
  everyFrame.AchievedRate = 60.0;
  everyFrame.Transport = "Paused";
  everyFrame.HasTiming = true;

  const struct {
    const char* Name;
    StatusFacts Facts;
    std::vector<std::string> Items;
  } cases[] = {
      {"live, not yet measured",
       live,
       {"Runtime: virtual headset, version 1.26.0", "Capture: 90 Hz, measuring", "Live"}},
      {"live, measured",
       measured,
       {"Runtime: virtual headset, version 1.26.0", "Capture: 90.0 of 90 Hz achieved", "Live"}},
      {"recording a take",
       recording,
       {"Runtime: virtual headset, version 1.26.0", "Capture: 90.0 of 90 Hz achieved",
        "Recording to 2026-12-17T04-36-22Z.telvane (1.5 MB)",
        "Missing samples: 1 (3 late, 2 filled in late)"}},
      {"every frame, runtime lost",
       everyFrame,
       {"Runtime: OpenXR: Monado 25 (lost)", "Capture: every frame, 60.0 Hz achieved", "Paused",
        "Missing samples: 0"}},
      {"no runtime", StatusFacts{}, {"Runtime: none", "Capture: Every frame, measuring", ""}},
  };
  // A missing-samples item appears only when HasTiming is set; default facts give an empty
  // transport item.
  for (const auto& c : cases) EXPECT_EQ(StatusItems(c.Facts), c.Items) << c.Name;
}

TEST(StatusBar, ByteSizesInPowersOf1024) {
  const struct {
    int64_t Bytes;
    const char* Text;
  } cases[] = {
      {-5, "0 B"},
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {5 * 1024 * 1024, "5.0 MB"},
      {3LL << 30, "3.0 GB"},
      {5LL << 40, "5.0 TB"},
      {2048LL << 40, "2048.0 TB"},
  };
  // Negative sizes read as 0 B and whole bytes stay below 1024; from there one decimal in the
  // largest unit up to TB, so 2048 TB stays in TB.
  for (const auto& c : cases) EXPECT_EQ(ByteSizeText(c.Bytes), c.Text) << c.Bytes;
}

// However narrow the main window, every text is shown: the bar grows by
// whole lines and its text stays inside it.
TEST(StatusBar, WrapsInsteadOfCuttingOff) {
  ImGuiHarness harness;
  StartHarness(harness);
  const std::vector<std::string> items = {
      "Runtime: virtual headset, version 1.26.0", "Capture: 90.0 of 90 Hz achieved",
      "Recording to /a/rather/long/folder/of/recordings/2026-12-17T04-36-22Z.telvane (1.5 MB)",
      "Missing samples: 0"};
  // The long recording path makes the items wrap onto at least two lines at every width, including
  // 1280.
  for (const float width : {1280.0f, 600.0f, 300.0f}) {
    ImGui::GetIO().DisplaySize = ImVec2(width, 800.0f);
    // Three frames let the window take its size before it is measured.
    RunFrames(harness, 3, [&] { DrawStatusBar(items); });
    const ImGuiWindow* bar = ImGui::FindWindowByName(kStatusBarName);
    ASSERT_NE(bar, nullptr);
    const float line = ImGui::GetFontSize();
    const float height = StatusBarHeight(items, width);
    EXPECT_EQ(bar->Size.y, height) << width;
    // The bar's bottom edge sits on the display's bottom at 800, and the bar spans the full width.
    EXPECT_EQ(bar->Pos.y + bar->Size.y, 800.0f) << width;
    EXPECT_EQ(bar->Size.x, width);
    EXPECT_LE(bar->ContentSize.y, bar->Size.y) << width;
    EXPECT_GE(height, 2.0f * line) << width;
    EXPECT_NE(harness.WindowText[kStatusBarName].find("Missing samples: 0"), std::string::npos);
  }
  // Live, the bar of the default main window is one line.
  const std::vector<std::string> live(items.begin(), items.begin() + 2);
  // Without the long path, the first two items fit on one line at 1280 pixels.
  EXPECT_LT(StatusBarHeight(live, 1280.0f), 2.0f * ImGui::GetFontSize());
  StopHarness(harness);
}

}  // namespace
}  // namespace telvane

namespace telvane {
namespace {

// A window the user drags over the bar goes behind it, also once it is
// focused; an open popup stays in front of the bar.
TEST(StatusBar, StaysInFrontOfWindowsButNotOfPopups) {
  ImGuiHarness harness;
  StartHarness(harness);
  const std::vector<std::string> items = {"Runtime: virtual headset"};
  bool popup = false;
  const auto draw = [&] {
    DrawStatusBar(items);
    ImGui::SetNextWindowPos(ImVec2(10.0f, 760.0f));
    ImGui::Begin("Over");
    ImGui::TextUnformatted("text");
    // The popup is opened only when it is not already open, so later frames keep it rather than
    // open it again.
    if (popup && !ImGui::IsPopupOpen("menu")) ImGui::OpenPopup("menu");
    if (ImGui::BeginPopup("menu")) {
      ImGui::TextUnformatted("item");
      ImGui::EndPopup();
    }
    ImGui::End();
  };
  // Dear ImGui keeps g.Windows ordered from back to front, so a higher index is drawn in front; -1
  // means there is no such window.
  const auto displayOrder = [](const char* name) {
    const ImGuiContext& g = *GImGui;
    for (int i = 0; i < g.Windows.Size; ++i) {
      if (std::string(g.Windows[i]->Name) == name) return i;
    }
    return -1;
  };
  RunFrames(harness, 3, draw);
  // Focusing normally brings a window to the front, so the bar must still end up above it.
  ImGui::FocusWindow(ImGui::FindWindowByName("Over"));
  RunFrames(harness, 2, draw);
  EXPECT_GT(displayOrder(kStatusBarName), displayOrder("Over"));
  popup = true;
  RunFrames(harness, 3, draw);
  const ImGuiContext& g = *GImGui;
  ASSERT_FALSE(g.OpenPopupStack.empty());
  EXPECT_GT(displayOrder(g.OpenPopupStack.back().Window->Name), displayOrder(kStatusBarName));
  StopHarness(harness);
}

}  // namespace
}  // namespace telvane
