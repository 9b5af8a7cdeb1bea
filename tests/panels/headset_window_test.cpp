/*
 * Tests the Headset window at three levels: pure text helpers for firmware, resolutions,
 * megapixels and fixed char arrays; whole-window transcripts against a virtual headset session;
 * and combo and drag interaction driven through the ImGui harness. The fixture opens a virtual
 * session for each scenario and reads its starting HUD mode. Each frame then reads the runtime
 * state for the chosen pixel density, draws the window and writes any picked HUD mode back. This
 * lets a test check both what the window shows and what reaches the runtime. Standalone tests call
 * DrawHeadsetWindow with a hand-built RuntimeState to check labels that depend on the link and on
 * playback.
 */
#include "panels/headset_window.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>
#include <utility>

#include "panels/live_note.h"
#include "runtime/virtual/virtual_headset.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/virtual_session.h"

namespace telvane {

namespace {

ovrHmdDesc DescribedHeadset() {
  ovrHmdDesc desc{};
  desc.Type = ovrHmd_CV1;
  std::strcpy(desc.ProductName, "Bench Headset");
  std::strcpy(desc.Manufacturer, "Bench Works");
  std::strcpy(desc.SerialNumber, "SN-0042");
  desc.FirmwareMajor = 1;
  desc.FirmwareMinor = 5;
  desc.AvailableHmdCaps = ovrHmdCap_DebugDevice;
  desc.AvailableTrackingCaps =
      ovrTrackingCap_Orientation | ovrTrackingCap_MagYawCorrection | ovrTrackingCap_Position;
  desc.DefaultEyeFov[0] = {1.0f, 1.0f, 1.0f, 1.0f};
  desc.Resolution = {2160, 1200};
  return desc;
}

class HeadsetWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    CloseVirtualSession(session_);
    StopHarness(harness_);
  }

  // Starts the virtual headset with the scenario and the harness, and reads
  // the starting HUD mode as the program does once at start.
  void Start(const VirtualHeadsetScenario& scenario) {
    session_ = OpenVirtualSession(scenario, 0.0);
    ASSERT_NE(session_, nullptr);
    state_.HudMode = ovr_GetInt(session_, OVR_PERF_HUD_MODE, 0);
    StartHarness(harness_);
  }

  std::function<void()> Draw() {
    // As the capture side does: the state read for the chosen density, a
    // picked HUD mode written to the runtime.
    return [this] {
      RuntimeState runtime;
      ReadRuntimeState(session_, state_.PixelDensity, runtime);
      DrawHeadsetWindow(runtime, sample_, state_);
      // std::exchange clears the flag and returns its old value, so a pick is written to the
      // runtime once, not on every later frame.
      if (std::exchange(state_.HudModePicked, false))
        ovr_SetInt(session_, OVR_PERF_HUD_MODE, state_.HudMode);
    };
  }

  ovrSession session_ = nullptr;
  TrackingSample sample_{};
  HeadsetWindowState state_;
  ImGuiHarness harness_;
};

}  // namespace

// Major and minor are joined with a dot as given, with no clamping, so a negative major such as -2
// stays in the text.
TEST(HeadsetText, FormatsFirmwareSizesAndMegapixels) {
  EXPECT_EQ(FirmwareText(1, 5), "1.5");
  EXPECT_EQ(FirmwareText(0, 0), "0.0");
  EXPECT_EQ(FirmwareText(-2, 10), "-2.10");
  EXPECT_EQ(PanelResolutionText({2160, 1200}), "2160 x 1200");

  struct Case {
    ovrSizei Size;
    const char* Expected;
  };
  // 1344*1600 = 2150400, shown as 2.15Mp. 65536*65536 = 2^32 wraps to 0. 46341*46341 = 2147488281
  // is past INT_MAX and wraps to -2147479015, shown as -2147.48Mp. -1*2000000 gives -2.00Mp.
  const Case cases[] = {
      {{1344, 1600}, "1344 x 1600  (2.15Mp)"},
      {{0, 0}, "0 x 0  (0.00Mp)"},
      {{1000, 999}, "1000 x 999  (1.00Mp)"},
      // Products past 32 bits wrap as 32-bit arithmetic does.
      {{65536, 65536}, "65536 x 65536  (0.00Mp)"},
      {{46341, 46341}, "46341 x 46341  (-2147.48Mp)"},
      {{-1, 2000000}, "-1 x 2000000  (-2.00Mp)"},
  };
  for (const Case& c : cases) EXPECT_EQ(RenderResolutionText(c.Size), c.Expected);
}

TEST(HeadsetText, MegapixelsAreDividedInSinglePrecision) {
  EXPECT_EQ(Megapixels({1, 1}), 1.0f / 1000000.0f);
  EXPECT_EQ(Megapixels({1344, 1600}), 2150400.0f / 1000000.0f);
  // 16777217 is not a float: the product is rounded before the division.
  EXPECT_EQ(Megapixels({16777217, 1}), 16777216.0f / 1000000.0f);
}

TEST(HeadsetText, BoundedTextStopsAtTheZeroOrTheArrayEnd) {
  // BoundedText reads up to the first zero or to the end of the array; the 4-char array with no
  // terminator yields all four letters.
  char terminated[8] = "abc";
  EXPECT_EQ(BoundedText(terminated), "abc");
  char full[4] = {'w', 'x', 'y', 'z'};
  EXPECT_EQ(BoundedText(full), "wxyz");
  char empty[4] = {};
  EXPECT_EQ(BoundedText(empty), "");
}

// What the window shows for a description, the tracking status and the
// serial checkbox; the lines after the runtime's version are the same in
// every case.
TEST_F(HeadsetWindowTest, Transcripts) {
  struct Case {
    const char* Name;
    ovrHmdDesc Desc;
    ovrSizei RenderSize;
    uint32_t StatusFlags;
    bool ClickShowSerial;
    const char* UpToVersion;
    const char* RenderLine;
  };
  const Case cases[] = {
      {"a described headset, tracked",
       DescribedHeadset(),
       {1344, 1600},
       ovrStatus_OrientationTracked | ovrStatus_PositionTracked,
       false,
       "[x] Show Serial\n"
       "SN-0042 Serial\n"
       "Bench Works Manufacturer\n"
       "1.5 Firmware\n"
       "Bench Headset Product\n"
       "Headset is a virtual debug device\n"
       "Orientation, Mag Yaw Correction, Position Tracking Cap\n"
       "Orientation, Position Tracking\n"
       "2160 x 1200 Panel Resolution\n",
       "1344 x 1600  (2.15Mp) Render Resolution\n"},
      {"the serial checkbox hides only the serial line",
       DescribedHeadset(),
       {1344, 1600},
       0,
       true,
       "[ ] Show Serial\n"
       "Bench Works Manufacturer\n"
       "1.5 Firmware\n"
       "Bench Headset Product\n"
       "Headset is a virtual debug device\n"
       "Orientation, Mag Yaw Correction, Position Tracking Cap\n"
       "Tracking\n"
       "2160 x 1200 Panel Resolution\n",
       "1344 x 1600  (2.15Mp) Render Resolution\n"},
      {"an all-zero description gives empty texts and zeros",
       ovrHmdDesc{},
       {0, 0},
       0,
       false,
       "[x] Show Serial\n"
       "(not reported by the runtime) Serial\n"
       "Manufacturer\n"
       "0.0 Firmware\n"
       "Product\n"
       "Tracking Cap\n"
       "Tracking\n"
       "0 x 0 Panel Resolution\n",
       "0 x 0  (0.00Mp) Render Resolution\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    VirtualHeadsetScenario scenario;
    scenario.HmdDesc = c.Desc;
    scenario.FovTextureSize = c.RenderSize;
    // Resetting the state starts each case with Show Serial checked, which the transcripts show as
    // "[x]".
    state_ = HeadsetWindowState{};
    Start(scenario);
    sample_.TrackingState.StatusFlags = c.StatusFlags;
    RunFrames(harness_, 3, Draw());
    if (c.ClickShowSerial) {
      // Clicking the checkbox clears ShowSerial; one more frame draws the window without the
      // serial line.
      ASSERT_TRUE(ClickItem(harness_, "Headset", "Show Serial", Draw()));
      EXPECT_FALSE(state_.ShowSerial);
      RunFrame(harness_, Draw());
    }
    // The shared tail shows the runtime's version, HUD mode None (the virtual session starts at
    // 0), the default density of 1.000, and zeros for pose and velocity because sample_ is all
    // zero.
    EXPECT_EQ(harness_.WindowText["Headset"], std::string(c.UpToVersion) + ovr_GetVersionString() +
                                                  " LIBOVRRT Version\n"
                                                  "{ None } Hud Mode\n"
                                                  "{ 1.000 } Pixel Density\n" +
                                                  c.RenderLine +
                                                  "0.00, 0.00, 0.00 Pos\n"
                                                  "0.00, 0.00, 0.00, 0.00 Orientation\n"
                                                  "0.00, 0.00, 0.00 Vel\n");
    // Each case closes its own session and harness so the next Start opens them fresh.
    CloseVirtualSession(session_);
    StopHarness(harness_);
  }
}

TEST_F(HeadsetWindowTest, TextsFillingTheirWholeArrayAreNotReadPast) {
  ovrHmdDesc desc = DescribedHeadset();
  // memset leaves no terminating zero, so the expected lines, 24 'S' and 64 'M' or 'P', match the
  // array sizes exactly.
  std::memset(desc.ProductName, 'P', sizeof(desc.ProductName));
  std::memset(desc.Manufacturer, 'M', sizeof(desc.Manufacturer));
  std::memset(desc.SerialNumber, 'S', sizeof(desc.SerialNumber));
  VirtualHeadsetScenario scenario;
  scenario.HmdDesc = desc;
  Start(scenario);
  RunFrames(harness_, 3, Draw());
  EXPECT_TRUE(HasLine(harness_, std::string(24, 'S') + " Serial")) << harness_.LastFrameText;
  EXPECT_TRUE(HasLine(harness_, std::string(64, 'M') + " Manufacturer"));
  EXPECT_TRUE(HasLine(harness_, std::string(64, 'P') + " Product"));
}

TEST_F(HeadsetWindowTest, RuntimeTextsAreNeverUsedAsFormats) {
  ovrHmdDesc desc = DescribedHeadset();
  // Format specifiers in the product name must appear verbatim in the line.
  std::strcpy(desc.ProductName, "%s%n%d 100%");
  VirtualHeadsetScenario scenario;
  scenario.HmdDesc = desc;
  Start(scenario);
  RunFrames(harness_, 3, Draw());
  EXPECT_TRUE(HasLine(harness_, "%s%n%d 100% Product")) << harness_.LastFrameText;
}

// Opens the "Hud Mode" combo and clicks the word at the index in its popup.
void PickHudMode(ImGuiHarness& harness, int index, const std::function<void()>& draw) {
  ASSERT_TRUE(ClickItem(harness, "Headset", "Hud Mode", draw));
  RunFrames(harness, 2, draw);  // the popup sizes itself
  // "##Combo_00" is the name ImGui gives the popup window of the first open combo.
  ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->Active);
  const ImGuiStyle& style = ImGui::GetStyle();
  // Each row is one font height plus the item spacing. The mouse goes to the vertical middle of
  // row index, 20 px in from the popup's left content edge.
  const float rowHeight = ImGui::GetFontSize() + style.ItemSpacing.y;
  const ImVec2 start = popup->DC.CursorStartPos;
  MoveMouse(harness, ImVec2(start.x + 20.0f, start.y + rowHeight * static_cast<float>(index) +
                                                 ImGui::GetFontSize() * 0.5f));
  RunFrame(harness, draw);
  // Press and release take separate frames so ImGui sees a full click on the hovered row.
  SetMouseButton(harness, true);
  RunFrame(harness, draw);
  SetMouseButton(harness, false);
  RunFrame(harness, draw);
}

TEST_F(HeadsetWindowTest, ModeOutsideTheListShowsAnEmptyPreviewUntilAPick) {
  VirtualHeadsetScenario scenario;
  // Mode 9 is past the listed words, so the combo's preview is empty and the line reads only "Hud
  // Mode".
  scenario.InitialHudMode = 9;
  Start(scenario);
  ASSERT_EQ(state_.HudMode, 9);
  RunFrames(harness_, 3, Draw());
  EXPECT_TRUE(HasLine(harness_, "Hud Mode")) << harness_.LastFrameText;

  PickHudMode(harness_, 3, Draw());
  EXPECT_EQ(state_.HudMode, 3);
  // The pick reaches the runtime through the Draw closure, which writes HudMode when HudModePicked
  // is set.
  EXPECT_EQ(ovr_GetInt(session_, OVR_PERF_HUD_MODE, -1), 3);
  RunFrame(harness_, Draw());
  EXPECT_TRUE(HasLine(harness_, "{ AppRenderTiming } Hud Mode")) << harness_.LastFrameText;
}

// The virtual headset keeps its labels; another link names itself in the
// version's label and, when it cannot set the HUD mode, shows the combo
// disabled with a note instead of accepting a pick it would drop.
TEST(HeadsetWindowLinks, VersionLabelAndHudModeFollowTheLink) {
  const struct {
    const char* Title;
    bool WritesHudMode;
    const char* VersionLine;
    bool Picks;
  } cases[] = {
      {"virtual headset", true, "1.2.3 LIBOVRRT Version", true},
      {"", true, "1.2.3 LIBOVRRT Version", true},
      {"OpenXR", false, "1.2.3 OpenXR Runtime", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Title);
    ImGuiHarness harness;
    StartHarness(harness);
    RuntimeState runtime;
    runtime.LinkTitle = c.Title;
    runtime.WritesHudMode = c.WritesHudMode;
    runtime.Version = "1.2.3";
    HeadsetWindowState state;
    const TrackingSample sample{};
    const auto draw = [&] { DrawHeadsetWindow(runtime, sample, state); };
    RunFrames(harness, 3, draw);
    EXPECT_TRUE(HasLine(harness, c.VersionLine)) << harness.LastFrameText;
    // The note is built from the link title, so it is expected only for the case whose link cannot
    // write the HUD mode.
    const std::string note = "The " + std::string(c.Title) + " link has no performance HUD to set";
    EXPECT_EQ(HasLine(harness, note), !c.WritesHudMode) << harness.LastFrameText;

    ImVec2 min, max;
    ASSERT_TRUE(FindItemRect(harness, "Headset", "Hud Mode", draw, min, max));
    // Clicks 40 px in from the combo's right edge. The popup should open only when the link writes
    // the HUD mode; a disabled combo does not open.
    MoveMouse(harness, ImVec2(max.x - 40.0f, (min.y + max.y) * 0.5f));
    RunFrame(harness, draw);
    SetMouseButton(harness, true);
    RunFrame(harness, draw);
    SetMouseButton(harness, false);
    RunFrames(harness, 2, draw);
    const ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
    EXPECT_EQ(popup != nullptr && popup->Active, c.Picks);
    // Even when the popup opens, nothing in it is clicked, so no pick is reported.
    EXPECT_FALSE(state.HudModePicked);
    StopHarness(harness);
  }
}

// In Playback the description is the recorded headset's, and what the
// recording does not hold is marked live.
TEST(HeadsetWindowPlayback, ShowsTheRecordedHeadsetAndMarksLiveValues) {
  ovrHmdDesc live = DescribedHeadset();
  std::strcpy(live.ProductName, "Live Headset");
  ovrHmdDesc recorded = DescribedHeadset();
  std::strcpy(recorded.ProductName, "Recorded Headset");
  const struct {
    const char* Name;
    bool Playback;
    const ovrHmdDesc* Recorded;
    const char* Product;
    // RuntimeNote expects the live-runtime note in playback. HeadsetNote expects the live-headset
    // note only when the recording holds no headset, in which case the live description is shown.
    bool RuntimeNote, HeadsetNote;
  } cases[] = {
      {"live", false, &recorded, "Live Headset Product", false, false},
      {"playback of a take with its headset", true, &recorded, "Recorded Headset Product", true,
       false},
      {"playback without a recorded headset", true, nullptr, "Live Headset Product", true, true},
  };
  for (const auto& c : cases) {
    ImGuiHarness harness;
    StartHarness(harness);
    RuntimeState runtime;
    runtime.HmdDesc = live;
    runtime.LinkTitle = "virtual headset";
    HeadsetWindowState state;
    const TrackingSample sample{};
    RunFrames(harness, 3,
              [&] { DrawHeadsetWindow(runtime, sample, state, c.Playback, c.Recorded); });
    EXPECT_TRUE(HasLine(harness, c.Product)) << c.Name << "\n" << harness.LastFrameText;
    EXPECT_EQ(HasLine(harness, kLiveRuntimeNote), c.RuntimeNote) << c.Name;
    EXPECT_EQ(HasLine(harness, kLiveHeadsetNote), c.HeadsetNote) << c.Name;
    StopHarness(harness);
  }
}

TEST_F(HeadsetWindowTest, PickingTheSelectedWordWritesItAgain) {
  Start(VirtualHeadsetScenario{});
  ASSERT_EQ(ovr_GetInt(session_, OVR_PERF_HUD_MODE, -1), 0);
  // The window state and the runtime disagree. Picking 6, the word the window already shows as
  // selected, must still set HudModePicked so that 6 is written to the runtime.
  state_.HudMode = 6;  // the runtime still says 0
  RunFrames(harness_, 3, Draw());
  PickHudMode(harness_, 6, Draw());
  EXPECT_EQ(state_.HudMode, 6);
  EXPECT_EQ(ovr_GetInt(session_, OVR_PERF_HUD_MODE, -1), 6);
}

TEST_F(HeadsetWindowTest, PixelDensityDragStopsAtItsLimits) {
  Start(VirtualHeadsetScenario{});
  RunFrames(harness_, 3, Draw());
  ImVec2 min;
  ImVec2 max;
  ASSERT_TRUE(FindItemRect(harness_, "Headset", "Pixel Density", Draw(), min, max));
  const ImVec2 centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
  struct Case {
    float MouseX;
    float Expected;
  };
  // Dragging from the centre far to the left stops at 0.1 and far to the right stops at 5.0. Each
  // case presses at the centre, moves and releases on separate frames.
  for (const Case& c : {Case{0.0f, 0.1f}, Case{1279.0f, 5.0f}}) {
    MoveMouse(harness_, centre);
    RunFrame(harness_, Draw());
    SetMouseButton(harness_, true);
    RunFrame(harness_, Draw());
    MoveMouse(harness_, ImVec2(c.MouseX, centre.y));
    RunFrame(harness_, Draw());
    SetMouseButton(harness_, false);
    RunFrame(harness_, Draw());
    EXPECT_EQ(state_.PixelDensity, c.Expected);
  }
}

}  // namespace telvane
