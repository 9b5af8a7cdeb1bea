#include "app/shell/window_layout.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/imgui_harness.h"

namespace telvane {

namespace {

constexpr float kMenuBarHeight = 19.0f;  // default font and frame padding

bool Overlap(const WindowPlacement& a, const WindowPlacement& b) {
  return a.Pos.x < b.Pos.x + b.Size.x && b.Pos.x < a.Pos.x + a.Size.x &&
         a.Pos.y < b.Pos.y + b.Size.y && b.Pos.y < a.Pos.y + a.Size.y;
}

const WindowPlacement& DefaultOf(const std::string& name) {
  for (const WindowPlacement& placement : DefaultWindowPlacements()) {
    if (name == placement.Name) return placement;
  }
  ADD_FAILURE() << "no default placement for " << name;
  return DefaultWindowPlacements().front();
}

class WindowLayout : public ::testing::Test {
 protected:
  void SetUp() override { StartHarness(harness_); }
  void TearDown() override { StopHarness(harness_); }

  // A frame that begins the given windows, each holding one line of text.
  void Frame(const std::vector<std::string>& names, bool keepOnScreen = false) {
    RunFrame(harness_, [&] {
      if (keepOnScreen) KeepTitleBarsOnScreen(kMenuBarHeight);
      for (const std::string& name : names) {
        ImGui::Begin(name.c_str());
        ImGui::TextUnformatted("text");
        ImGui::End();
      }
    });
  }

  static ImVec2 PosOf(const char* name) { return ImGui::FindWindowByName(name)->Pos; }
  static ImVec2 SizeOf(const char* name) { return ImGui::FindWindowByName(name)->Size; }

  ImGuiHarness harness_;
};

TEST(DefaultWindowPlacements, FillTheMainWindowBelowTheMenuBarWithoutOverlap) {
  const auto placements = DefaultWindowPlacements();
  std::vector<std::string> names;
  for (const WindowPlacement& p : placements) names.push_back(p.Name);
  for (const char* shown : {"Scene", "Playback", "Headset", "Controllers", "Devices", "Output",
                            "Room Layout", "Runtime", "Takes"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), shown), names.end()) << shown;
  }
  for (size_t i = 0; i < placements.size(); ++i) {
    const WindowPlacement& a = placements[i];
    EXPECT_GE(a.Pos.x, 0.0f) << a.Name;
    EXPECT_GE(a.Pos.y, kMenuBarHeight) << a.Name;
    EXPECT_LE(a.Pos.x + a.Size.x, 1280.0f) << a.Name;
    EXPECT_LE(a.Pos.y + a.Size.y, 800.0f) << a.Name;
    // "Takes" shows only when asked for, "Runtime" when the runtime is lost,
    // over the others.
    const auto over = [](const char* name) {
      return std::string(name) == "Takes" || std::string(name) == "Runtime";
    };
    if (over(a.Name)) continue;
    for (size_t j = i + 1; j < placements.size(); ++j) {
      if (over(placements[j].Name)) continue;
      EXPECT_FALSE(Overlap(a, placements[j])) << a.Name << " and " << placements[j].Name;
    }
  }
}

TEST_F(WindowLayout, DefaultsApplyOnlyWhereTheSettingsFileHasNoPlacement) {
  ImGui::LoadIniSettingsFromMemory("[Window][Headset]\nPos=300,200\nSize=350,250\nCollapsed=0\n");
  AddDefaultPlacementsWhereUnset();
  Frame({"Playback", "Headset"});
  EXPECT_EQ(PosOf("Headset").x, 300.0f);
  EXPECT_EQ(PosOf("Headset").y, 200.0f);
  EXPECT_EQ(SizeOf("Headset").x, 350.0f);
  EXPECT_EQ(PosOf("Playback").x, DefaultOf("Playback").Pos.x);
  EXPECT_EQ(PosOf("Playback").y, DefaultOf("Playback").Pos.y);
  EXPECT_EQ(SizeOf("Playback").x, DefaultOf("Playback").Size.x);
  EXPECT_EQ(SizeOf("Playback").y, DefaultOf("Playback").Size.y);

  // A window that first appears later (shown from the Window menu) gets its
  // default place too, not the library's pile at one spot.
  Frame({"Playback", "Headset", "Output"});
  EXPECT_EQ(PosOf("Output").x, DefaultOf("Output").Pos.x);
  EXPECT_EQ(SizeOf("Output").y, DefaultOf("Output").Size.y);
}

TEST_F(WindowLayout, ResetPutsShownAndHiddenWindowsBack) {
  ImGui::LoadIniSettingsFromMemory(
      "[Window][Headset]\nPos=300,200\nSize=350,250\nCollapsed=1\n"
      "[Window][Devices]\nPos=900,500\nSize=100,100\nCollapsed=0\n");
  AddDefaultPlacementsWhereUnset();
  Frame({"Headset"});
  ResetWindowLayout();
  Frame({"Headset"});
  EXPECT_EQ(PosOf("Headset").x, DefaultOf("Headset").Pos.x);
  EXPECT_EQ(PosOf("Headset").y, DefaultOf("Headset").Pos.y);
  EXPECT_EQ(SizeOf("Headset").x, DefaultOf("Headset").Size.x);
  EXPECT_FALSE(ImGui::FindWindowByName("Headset")->Collapsed);
  // "Devices" was not shown when the layout was reset.
  Frame({"Headset", "Devices"});
  EXPECT_EQ(PosOf("Devices").x, DefaultOf("Devices").Pos.x);
  EXPECT_EQ(PosOf("Devices").y, DefaultOf("Devices").Pos.y);
}

TEST_F(WindowLayout, TitleBarsStayInsideAfterTheMainWindowShrinks) {
  ImGui::LoadIniSettingsFromMemory(
      "[Window][Right]\nPos=1100,700\nSize=150,80\nCollapsed=0\n"
      "[Window][Above]\nPos=200,-40\nSize=150,80\nCollapsed=0\n"
      "[Window][Wide]\nPos=-300,300\nSize=1400,80\nCollapsed=0\n"
      "[Window][Inside]\nPos=100,100\nSize=150,80\nCollapsed=0\n");
  const std::vector<std::string> names{"Right", "Above", "Wide", "Inside"};
  Frame(names, true);
  ImGui::GetIO().DisplaySize = ImVec2(1000.0f, 600.0f);
  Frame(names, true);
  Frame(names, true);
  for (const std::string& name : names) {
    ImGuiWindow* window = ImGui::FindWindowByName(name.c_str());
    const float title = window->TitleBarHeight();
    EXPECT_GE(window->Pos.x, 0.0f) << name;
    EXPECT_GE(window->Pos.y, kMenuBarHeight) << name;
    EXPECT_LE(window->Pos.y + title, 600.0f) << name;
    if (window->Size.x <= 1000.0f) {
      EXPECT_LE(window->Pos.x + window->Size.x, 1000.0f) << name;
    }
  }
  EXPECT_EQ(PosOf("Inside").x, 100.0f);  // already inside: not moved
  EXPECT_EQ(PosOf("Inside").y, 100.0f);
  EXPECT_EQ(PosOf("Right").x, 850.0f);
  EXPECT_EQ(PosOf("Wide").x, 0.0f);  // wider than the display: its left end shows
}

// While the windows stand as the fitted default layout, the layout follows
// the main window as it shrinks and grows again; once the user moved a
// window, nothing is moved for them.
TEST_F(WindowLayout, LayoutFollowsTheMainWindowUntilTheUserArrangesIt) {
  std::vector<std::string> names;
  for (const WindowPlacement& p : DefaultWindowPlacements()) names.push_back(p.Name);
  LayoutFollow follow;
  const auto frame = [&](ImVec2 display) {
    ImGui::GetIO().DisplaySize = display;
    RunFrame(harness_, [&] {
      FollowDisplaySize(follow);
      KeepTitleBarsOnScreen(kMenuBarHeight);
      for (const std::string& name : names) {
        ImGui::Begin(name.c_str());
        ImGui::TextUnformatted("text");
        ImGui::End();
      }
    });
  };
  const auto standsAsDefault = [&](ImVec2 display) {
    for (const WindowPlacement& p : DefaultWindowPlacements()) {
      const WindowPlacement fitted = FitPlacement(p, display);
      if (PosOf(p.Name).x != fitted.Pos.x || PosOf(p.Name).y != fitted.Pos.y ||
          SizeOf(p.Name).x != fitted.Size.x || SizeOf(p.Name).y != fitted.Size.y) {
        return false;
      }
    }
    return true;
  };
  ImGui::LoadIniSettingsFromMemory("");  // a first start: no settings file
  AddDefaultPlacementsWhereUnset();
  const ImVec2 full(1280.0f, 800.0f);
  const ImVec2 small(900.0f, 600.0f);
  frame(full);
  frame(full);
  ASSERT_TRUE(standsAsDefault(full));
  const struct {
    const char* Step;
    ImVec2 Display;
  } steps[] = {{"shrunk", small}, {"grown again", full}, {"tiny", {500, 300}}, {"back", full}};
  for (const auto& step : steps) {
    frame(step.Display);
    frame(step.Display);
    EXPECT_TRUE(follow.Following) << step.Step;
    EXPECT_TRUE(standsAsDefault(step.Display)) << step.Step;
  }

  // The user moves a window: a later resize leaves it where they put it.
  ImGui::SetWindowPos("Headset", ImVec2(300.0f, 100.0f));
  frame(full);
  frame(small);
  frame(small);
  EXPECT_FALSE(follow.Following);
  EXPECT_EQ(PosOf("Headset").x, 300.0f);
  EXPECT_EQ(PosOf("Headset").y, 100.0f);
  EXPECT_EQ(PosOf("Devices").x, DefaultOf("Devices").Pos.x);
  EXPECT_EQ(PosOf("Devices").y, DefaultOf("Devices").Pos.y);
}

}  // namespace

// Smaller than the default, the room between the menu bar and the status
// bar's strip (27 pixels each) scales; larger, the Scene and the transport
// strip take the extra room and the columns beside the Scene keep theirs.
TEST(FitPlacement, ShrinksEverythingAndGrowsTheSceneAndTheStrip) {
  const WindowPlacement scene{"Scene", {306, 27}, {668, 562}};
  const WindowPlacement strip{"Playback", {8, 597}, {1264, 176}};
  const WindowPlacement left{"Headset", {8, 27}, {290, 220}};
  const WindowPlacement right{"Room Layout", {982, 417}, {290, 172}};
  const struct {
    const char* Name;
    const WindowPlacement& Placement;
    ImVec2 Display;
    ImVec2 Pos, Size;
  } cases[] = {
      {"default size: unchanged", right, {1280, 800}, {982, 417}, {290, 172}},
      {"no size yet", right, {0, 0}, {982, 417}, {290, 172}},
      {"half: the scene", scene, {640, 427}, {153, 27}, {334, 281}},
      {"half: the strip", strip, {640, 427}, {4, 312}, {632, 88}},
      {"grown: the scene takes it", scene, {2560, 1546}, {306, 27}, {1948, 1308}},
      {"grown: the strip widens", strip, {2560, 1546}, {8, 1343}, {2544, 176}},
      {"grown: the left column", left, {2560, 1546}, {8, 27}, {290, 512}},
      {"grown: the right column", right, {2560, 1546}, {2262, 934}, {290, 401}},
  };
  for (const auto& c : cases) {
    const WindowPlacement fitted = FitPlacement(c.Placement, c.Display);
    EXPECT_EQ(fitted.Pos.x, c.Pos.x) << c.Name;
    EXPECT_EQ(fitted.Pos.y, c.Pos.y) << c.Name;
    EXPECT_EQ(fitted.Size.x, c.Size.x) << c.Name;
    EXPECT_EQ(fitted.Size.y, c.Size.y) << c.Name;
  }
}

}  // namespace telvane
