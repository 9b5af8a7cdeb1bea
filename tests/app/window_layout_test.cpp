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
  for (const char* shown : {"Playback", "Headset", "Controllers", "VR Object 0", "Remote",
                            "Left Touch", "Right Touch", "Room Layout", "Runtime", "Takes"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), shown), names.end()) << shown;
  }
  for (size_t i = 0; i < placements.size(); ++i) {
    const WindowPlacement& a = placements[i];
    EXPECT_GE(a.Pos.x, 0.0f) << a.Name;
    EXPECT_GE(a.Pos.y, kMenuBarHeight) << a.Name;
    EXPECT_LE(a.Pos.x + a.Size.x, 1280.0f) << a.Name;
    EXPECT_LE(a.Pos.y + a.Size.y, 800.0f) << a.Name;
    // "Takes" shows only when asked for, over the others.
    if (std::string(a.Name) == "Takes") continue;
    for (size_t j = i + 1; j < placements.size(); ++j) {
      if (std::string(placements[j].Name) == "Takes") continue;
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

  // A window that first appears later (a controller connecting) gets its
  // default place too, not the library's pile at one spot.
  Frame({"Playback", "Headset", "Left Touch"});
  EXPECT_EQ(PosOf("Left Touch").x, DefaultOf("Left Touch").Pos.x);
  EXPECT_EQ(SizeOf("Left Touch").y, DefaultOf("Left Touch").Size.y);
}

TEST_F(WindowLayout, ResetPutsShownAndHiddenWindowsBack) {
  ImGui::LoadIniSettingsFromMemory(
      "[Window][Headset]\nPos=300,200\nSize=350,250\nCollapsed=1\n"
      "[Window][Remote]\nPos=900,500\nSize=100,100\nCollapsed=0\n");
  AddDefaultPlacementsWhereUnset();
  Frame({"Headset"});
  ResetWindowLayout();
  Frame({"Headset"});
  EXPECT_EQ(PosOf("Headset").x, DefaultOf("Headset").Pos.x);
  EXPECT_EQ(PosOf("Headset").y, DefaultOf("Headset").Pos.y);
  EXPECT_EQ(SizeOf("Headset").x, DefaultOf("Headset").Size.x);
  EXPECT_FALSE(ImGui::FindWindowByName("Headset")->Collapsed);
  // "Remote" was not shown when the layout was reset.
  Frame({"Headset", "Remote"});
  EXPECT_EQ(PosOf("Remote").x, DefaultOf("Remote").Pos.x);
  EXPECT_EQ(PosOf("Remote").y, DefaultOf("Remote").Pos.y);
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
  EXPECT_EQ(PosOf("Playback").x, DefaultOf("Playback").Pos.x);
}

}  // namespace

// The room between the menu bar and the status bar's strip (27 pixels each)
// scales; the strips stay as they are.
TEST(FitPlacement, ScalesWithTheMainWindowBetweenMenuAndStatusBar) {
  const WindowPlacement room{"Room Layout", {1082, 27}, {190, 746}};
  const struct {
    ImVec2 Display;
    ImVec2 Pos, Size;
  } cases[] = {
      {{1280, 800}, {1082, 27}, {190, 746}},    // the default size: unchanged
      {{2560, 1546}, {2164, 27}, {380, 1492}},  // twice the room between the bars
      {{640, 427}, {541, 27}, {95, 373}},       // half
      {{0, 0}, {1082, 27}, {190, 746}},         // no size yet
  };
  for (const auto& c : cases) {
    const WindowPlacement fitted = FitPlacement(room, c.Display);
    EXPECT_EQ(fitted.Pos.x, c.Pos.x) << c.Display.x;
    EXPECT_EQ(fitted.Pos.y, c.Pos.y) << c.Display.x;
    EXPECT_EQ(fitted.Size.x, c.Size.x) << c.Display.x;
    EXPECT_EQ(fitted.Size.y, c.Size.y) << c.Display.x;
  }
}

}  // namespace telvane
