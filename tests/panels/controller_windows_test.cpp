/*
 * Checks the controller panels in two ways. The first is plain functions: word lists that turn bit
 * words into ticked boxes, connection flags that gate the device windows in a fixed order, and the
 * text of the pose lines. The second draws the windows through the ImGui harness over a virtual
 * headset session, and compares the text the harness records per window, where "[x]" is a ticked
 * box and "{ v }" a bar's value. The fixture reopens session and harness on each Start, and its
 * Draw and DrawTabs closures read the runtime state each frame, beside the fixture's sample_.
 */
#include "panels/controller_windows.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/virtual/virtual_headset.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/virtual_session.h"

namespace telvane {

namespace {

// The array is value-initialised, so any entry SetFlagsFromWord leaves alone reads false; the
// words come back in list order.
std::vector<std::string> TickedWords(uint32_t word, std::span<const FlagWord> list) {
  std::unique_ptr<bool[]> raw(new bool[list.size()]());
  SetFlagsFromWord(word, list, std::span<bool>(raw.get(), list.size()));
  std::vector<std::string> ticked;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (raw[i]) ticked.emplace_back(list[i].Word);
  }
  return ticked;
}

// The mask goes through ConnectionWords into ConnectionFlags; only the first Count entries of the
// window list are valid.
std::vector<std::string> GatedTitles(uint32_t mask) {
  ConnectionFlags flags{};
  SetFlagsFromWord(mask, ConnectionWords, flags);
  const DeviceWindowList list = GatedDeviceWindows(flags);
  std::vector<std::string> titles;
  for (std::size_t i = 0; i < list.Count; ++i)
    titles.emplace_back(DeviceWindowTitle(list.Windows[i]));
  return titles;
}

using Words = std::vector<std::string>;

class ControllerWindowsTest : public ::testing::Test {
 protected:
  void TearDown() override { Stop(); }

  // Runs in TearDown and before each Start, so a test may Start several times.
  void Stop() {
    CloseVirtualSession(session_);
    StopHarness(harness_);
  }

  // Starts the virtual headset with the connected controllers, holding every
  // pose still, and the harness.
  void Start(unsigned int connected) {
    Stop();
    VirtualHeadsetScenario scenario;
    scenario.ConnectedControllers = connected;
    // Still poses keep the drawn numbers the same from frame to frame.
    scenario.Motion = false;
    session_ = OpenVirtualSession(scenario, 0.0);
    ASSERT_NE(session_, nullptr);
    StartHarness(harness_);
  }

  // As the frame loop draws them: from what the capture side read.
  std::function<void()> Draw(const WindowVisibility& visibility = {}) {
    return [this, visibility] {
      RuntimeState runtime;
      ReadRuntimeState(session_, 1.0f, runtime);
      DrawControllerWindows(runtime, sample_, visibility);
    };
  }

  // Each device's tab in a window of its own, named as the tab, whatever is
  // connected: what the tab shows when chosen.
  std::function<void()> DrawTabs(const std::array<std::string, 2>& profiles = {},
                                 bool playback = false,
                                 std::vector<DeviceWindow> devices = {
                                     DeviceWindow::Object0, DeviceWindow::Remote,
                                     DeviceWindow::LeftTouch, DeviceWindow::RightTouch}) {
    return [this, profiles, playback, devices] {
      RuntimeState runtime;
      ReadRuntimeState(session_, 1.0f, runtime);
      // Object 0 gets a zeroed pose and the profiles are overridden; each listed device is drawn
      // in its own window, whether or not it is connected.
      runtime.Object0 = ovrPoseStatef{};
      runtime.HandProfiles = profiles;
      for (DeviceWindow device : devices) {
        ImGui::Begin(DeviceWindowTitle(device));
        DrawDeviceTab(device, runtime, sample_, playback);
        ImGui::End();
      }
    };
  }

  ovrSession session_ = nullptr;
  TrackingSample sample_{};
  ImGuiHarness harness_;
};

}  // namespace

TEST(ControllerWords, TickTheBoxesOfTheSetBits) {
  struct Case {
    uint32_t Word;
    std::span<const FlagWord> List;
    Words Expected;
  };
  // Each list reads its own bits of the same word. 0x1000406 ticks only Thumb on the left but B,
  // Thumb and Home on the right. 0x100000 is Enter on the remote and Menu on the left Touch.
  // 0xFFC0FFFF clears exactly the remote's 0x3F0000, so no box is ticked.
  const Case cases[] = {
      {0x110000, RemoteButtonWords, {"Up", "Enter"}},
      {0x3F0000, RemoteButtonWords, {"Up", "Down", "Left", "Right", "Enter", "Back"}},
      {0xFFC0FFFF, RemoteButtonWords, {}},
      {0x100101, LeftTouchButtonWords, {"X", "Menu"}},
      {0x100101, RightTouchButtonWords, {"A"}},
      {0x1000406, LeftTouchButtonWords, {"Thumb"}},
      {0x1000406, RightTouchButtonWords, {"B", "Thumb", "Home"}},
      {0x0808, LeftTouchSensorWords, {"Pad"}},
      {0x0808, RightTouchSensorWords, {"Pad"}},
      {0x7F00, LeftTouchSensorWords, {"X", "Y", "Thumb", "Pad", "Index", "Point", "Thumbs Up"}},
      {0x7F00, RightTouchSensorWords, {}},
      {0x0070, RightTouchSensorWords, {"Index", "Point", "Thumbs Up"}},
      {0x0F17,
       ConnectionWords,
       {"Left connected", "Right connected", "Remote connected", "XBox connected",
        "VR Object 0 connected", "VR Object 1 connected", "VR Object 2 connected",
        "VR Object 3 connected"}},
  };
  for (const Case& c : cases) {
    // std::hex prints a failing word as it is written here.
    EXPECT_EQ(TickedWords(c.Word, c.List), c.Expected) << std::hex << "word 0x" << c.Word;
  }
}

TEST(ControllerWords, ConnectionFlagsGateTheDeviceWindowsInOrder) {
  struct Case {
    uint32_t Mask;
    Words Expected;
  };
  // The windows come in the fixed order Object 0, Remote, Left, Right, whatever the bit order;
  // 0xFFFFFEF8 sets every bit except those four's and gives none.
  const Case cases[] = {
      {0x0107, {"VR Object 0", "Remote", "Left Touch", "Right Touch"}},
      {0x0002, {"Right Touch"}},
      {0x0001, {"Left Touch"}},
      {0x0104, {"VR Object 0", "Remote"}},
      {0x0000, {}},
      // XBox and objects 1 to 3 only tick their boxes; unnamed bits do nothing.
      {0xFFFFFEF8, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(GatedTitles(c.Mask), c.Expected) << std::hex << c.Mask;
}

TEST(ControllerWords, PoseLinesShowOrientationWFirst) {
  // w is printed first, with two decimals: 0.126 shows as 0.13 and -0.004 as "-0.00", keeping its
  // sign.
  ovrPoseStatef identity{};
  identity.ThePose.Orientation = {0.0f, 0.0f, 0.0f, 1.0f};
  const PoseLineTexts identityTexts = MakePoseLineTexts(identity);
  EXPECT_EQ(identityTexts.Pos, "0.00, 0.00, 0.00");
  EXPECT_EQ(identityTexts.Orientation, "1.00, 0.00, 0.00, 0.00");
  EXPECT_EQ(identityTexts.Vel, "0.00, 0.00, 0.00");

  ovrPoseStatef moving{};
  moving.ThePose.Position = {0.126f, -1.5f, 2.0f};
  moving.ThePose.Orientation = {0.1f, -0.2f, 0.3f, 0.9f};
  moving.LinearVelocity = {-0.004f, 12.345f, 1000.0f};
  moving.AngularVelocity = {7.0f, 7.0f, 7.0f};  // not shown
  const PoseLineTexts movingTexts = MakePoseLineTexts(moving);
  EXPECT_EQ(movingTexts.Pos, "0.13, -1.50, 2.00");
  EXPECT_EQ(movingTexts.Orientation, "0.90, 0.10, -0.20, 0.30");
  EXPECT_EQ(movingTexts.Vel, "-0.00, 12.35, 1000.00");
}

// One window; the first connected device's tab is shown under the connections.
TEST_F(ControllerWindowsTest, ConnectedMaskChoosesTheTabs) {
  struct Case {
    unsigned int Mask;
    const char* Tabs;          // the chosen tab's title
    const char* FirstTabLine;  // the end of the first line of the first tab
  };
  const Case cases[] = {
      {0x0107, "Left Touch\n", " Index"},  // the Touch controllers first
      {0x0002, "Right Touch\n", "{ 0.000 } Index"},
      {0x0000, "", nullptr},
  };
  const std::string connections = "### Connections ###\n";
  for (const Case& c : cases) {
    Start(c.Mask);
    RunFrames(harness_, 2, Draw());
    EXPECT_EQ(harness_.LastFrameWindows, Words{"Controllers"}) << std::hex << c.Mask;
    const std::string& text = harness_.WindowText["Controllers"];
    // The chosen tab's title follows the last connection box; with mask 0 nothing follows.
    const std::size_t after = text.find("VR Object 3 connected\n");
    ASSERT_NE(after, std::string::npos) << text;
    const std::string rest = text.substr(after + std::strlen("VR Object 3 connected\n"));
    const std::string tabs = c.Tabs;
    ASSERT_EQ(rest.substr(0, tabs.size()), tabs) << std::hex << c.Mask;
    const std::string tab = rest.substr(tabs.size());
    if (c.FirstTabLine == nullptr) {
      EXPECT_EQ(tab, "") << std::hex << c.Mask;
    } else {
      const std::string line = tab.substr(0, tab.find('\n'));
      const std::string end = c.FirstTabLine;
      ASSERT_GE(line.size(), end.size()) << tab;
      EXPECT_EQ(line.substr(line.size() - end.size()), end) << std::hex << c.Mask;
    }
  }
  // The last case: nothing connected, every box clear.
  EXPECT_EQ(harness_.WindowText["Controllers"],
            connections +
                "[ ] Left connected\n[ ] Right connected\n[ ] Remote connected\n"
                "[ ] XBox connected\n[ ] VR Object 0 connected\n[ ] VR Object 1 connected\n"
                "[ ] VR Object 2 connected\n[ ] VR Object 3 connected\n");
}

TEST_F(ControllerWindowsTest, ControllersWindowTicksTheConnectedKinds) {
  // 0x0812 sets Right, XBox and Object 3; only Right Touch has a tab to show.
  Start(0x0812);
  RunFrames(harness_, 2, Draw());
  const std::string& text = harness_.WindowText["Controllers"];
  EXPECT_EQ(text.substr(0, text.find("{ 0.000 } Index")),
            "### Connections ###\n"
            "[ ] Left connected\n[x] Right connected\n[ ] Remote connected\n"
            "[x] XBox connected\n[ ] VR Object 0 connected\n[ ] VR Object 1 connected\n"
            "[ ] VR Object 2 connected\n[x] VR Object 3 connected\nRight Touch\n");
}

TEST_F(ControllerWindowsTest, RemoteAndTouchWindowsShowTheSample) {
  Start(0x0007);
  // 0x110000 ticks the remote's Up and Enter, 0x100101 ticks X and Menu on the left and A on the
  // right, and 0x0808 ticks Pad on both hands.
  sample_.RemoteButtons = 0x110000;
  sample_.TouchButtons = 0x100101;
  sample_.TouchTouches = 0x0808;
  sample_.IndexTrigger[0] = 0.25f;
  sample_.IndexTriggerNoDeadzone[0] = 0.5f;
  sample_.IndexTriggerRaw[0] = 1.5f;  // outside the slider's range, shown as it is
  sample_.HandTrigger[0] = 0.125f;
  sample_.HandTriggerNoDeadzone[0] = 0.375f;
  sample_.HandTriggerRaw[0] = 0.625f;
  sample_.Thumbstick[0] = {-0.1f, 0.1f};
  sample_.ThumbstickNoDeadzone[0] = {-0.2f, 0.2f};
  sample_.ThumbstickRaw[0] = {-0.3f, 0.3f};
  sample_.IndexTrigger[1] = 0.75f;
  // Flags 0 leave the left header as a bare "Tracking"; 0x3 shows "Orientation, Position Tracking"
  // on the right. Only index [0] is set, so the right hand's NDZ and Raw values show 0.000.
  sample_.TrackingState.HandStatusFlags[0] = 0;
  sample_.TrackingState.HandStatusFlags[1] = 0x3;
  sample_.TrackingState.HandPoses[0].ThePose = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.126f, -1.5f, 2.0f}};
  sample_.TrackingState.HandPoses[0].LinearVelocity = {0.5f, 0.0f, -0.5f};
  sample_.TrackingState.HandPoses[1].ThePose = {{0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
  RunFrames(harness_, 2, DrawTabs());

  EXPECT_EQ(harness_.WindowText["Remote"],
            "[x] Up\n[ ] Down\n[ ] Left\n[ ] Right\n[x] Enter\n[ ] Back\n");
  EXPECT_EQ(harness_.WindowText["Left Touch"],
            "{ 0.250 } Index\n{ 0.500 } IndexNDZ\n{ 1.500 } IndexRaw\n"
            "{ 0.125 } Hand\n{ 0.375 } HandNDZ\n{ 0.625 } HandRaw\n"
            "{ -0.100 } Thumb X\n{ -0.200 } Thumb X NDZ\n{ -0.300 } Thumb X Raw\n"
            "{ 0.100 } Thumb Y\n{ 0.200 } Thumb Y NDZ\n{ 0.300 } Thumb Y Raw\n"
            "Buttons\n[x] X\n[ ] Y\n[ ] Thumb\n[x] Menu\n"
            "Touches\n[ ] X\n[ ] Y\n[ ] Thumb\n[x] Pad\n[ ] Index\n[ ] Point\n[ ] Thumbs Up\n"
            "Tracking\n"
            "0.13, -1.50, 2.00 Pos\n1.00, 0.00, 0.00, 0.00 Orientation\n0.50, 0.00, -0.50 Vel\n");
  EXPECT_EQ(harness_.WindowText["Right Touch"],
            "{ 0.750 } Index\n{ 0.000 } IndexNDZ\n{ 0.000 } IndexRaw\n"
            "{ 0.000 } Hand\n{ 0.000 } HandNDZ\n{ 0.000 } HandRaw\n"
            "{ 0.000 } Thumb X\n{ 0.000 } Thumb X NDZ\n{ 0.000 } Thumb X Raw\n"
            "{ 0.000 } Thumb Y\n{ 0.000 } Thumb Y NDZ\n{ 0.000 } Thumb Y Raw\n"
            "Buttons\n[x] A\n[ ] B\n[ ] Thumb\n[ ] Home\n"
            "Touches\n[ ] A\n[ ] B\n[ ] Thumb\n[x] Pad\n[ ] Index\n[ ] Point\n[ ] Thumbs Up\n"
            "Orientation, Position Tracking\n"
            "1.00, 1.00, 1.00 Pos\n0.00, 0.00, 1.00, 0.00 Orientation\n0.00, 0.00, 0.00 Vel\n");
  // Drawing changes nothing in the sample.
  EXPECT_EQ(sample_.IndexTriggerRaw[0], 1.5f);
}

// An Object 0 tab shows its Pos, Orientation and Vel lines in that order.
TEST_F(ControllerWindowsTest, ObjectTabShowsThreePoseLines) {
  Start(0x0100);
  RunFrames(harness_, 2, DrawTabs());
  const std::string& text = harness_.WindowText["VR Object 0"];
  const std::size_t pos = text.find(" Pos\n");
  const std::size_t orientation = text.find(" Orientation\n");
  const std::size_t vel = text.find(" Vel\n");
  EXPECT_NE(pos, std::string::npos) << text;
  EXPECT_LT(pos, orientation) << text;
  EXPECT_LT(orientation, vel) << text;
}

TEST_F(ControllerWindowsTest, BoxesAndBarsShowTheSampleAndIgnoreTheMouse) {
  Start(0x0000);
  RunFrames(harness_, 2, Draw());
  // The box is redrawn from the session's connections each frame, so a click leaves it clear and
  // opens no window.
  ASSERT_TRUE(ClickItem(harness_, "Controllers", "Remote connected", Draw()));
  EXPECT_EQ(harness_.LastFrameWindows, (Words{"Controllers"}));
  EXPECT_TRUE(HasLine(harness_, "[ ] Remote connected")) << harness_.LastFrameText;

  // Start does not reset sample_, so values set on it now carry into the drawing.
  Start(ovrControllerType_LTouch);
  sample_.IndexTrigger[0] = 0.25f;
  // A press on the Index bar (whose label a touch box shares) neither moves
  // the value nor ends the program.
  const auto leftTab = DrawTabs({}, false, {DeviceWindow::LeftTouch});
  RunFrames(harness_, 2, leftTab);
  ASSERT_TRUE(ClickItem(harness_, "Left Touch", "Index", leftTab));
  RunFrame(harness_, leftTab);
  EXPECT_EQ(sample_.IndexTrigger[0], 0.25f);
  // The pointer still over the bar: its tooltip says what it shows.
  EXPECT_EQ(harness_.LastFrameWindows, (Words{"Left Touch", "##Tooltip_00"}));
}

// A link that names the bound controllers shows the name atop the hand's
// tab; in playback the values the recording does not hold are marked live.
TEST_F(ControllerWindowsTest, ProfilesAndLiveValuesAreSaid) {
  // A non-empty profile makes "<name> Profile" the first line of that hand's tab, and an empty one
  // adds nothing. Playback puts a "Live:" line first in the Controllers and Object 0 windows.
  const struct {
    const char* Name;
    std::array<std::string, 2> Profiles;
    bool Playback;
    std::vector<std::pair<std::string, std::string>> FirstLines;  // window, its first line
  } cases[] = {
      {"the virtual headset, live",
       {"", ""},
       false,
       {{"Controllers", "[x] Left connected"},
        {"VR Object 0", "0.00, 0.00, 0.00 Pos"},
        {"Left Touch", "{ 0.000 } Index"},
        {"Right Touch", "{ 0.000 } Index"}}},
      {"a link naming one hand's profile",
       {"Index", ""},
       false,
       {{"Left Touch", "Index Profile"}, {"Right Touch", "{ 0.000 } Index"}}},
      {"playback",
       {"", "Mixed Reality"},
       true,
       {{"Controllers", "Live: the connections are not in the recording"},
        {"VR Object 0", "Live: VR Object 0 is not in the recording"},
        {"Right Touch", "Mixed Reality Profile"}}},
  };
  for (const auto& c : cases) {
    Start(ovrControllerType_LTouch | ovrControllerType_RTouch | ovrControllerType_Object0);
    const auto draw = [&] {
      RuntimeState runtime;
      ReadRuntimeState(session_, 1.0f, runtime);
      runtime.Object0 = ovrPoseStatef{};
      runtime.HandProfiles = c.Profiles;
      DrawControllerWindows(runtime, sample_, {}, c.Playback);
    };
    RunFrames(harness_, 2, [&] {
      draw();
      // One frame draws both the Controllers window and the per-device windows, so a single case
      // checks all of them.
      DrawTabs(c.Profiles, c.Playback)();
    });
    for (const auto& [window, line] : c.FirstLines) {
      std::string text = harness_.WindowText[window];
      // Skips the "### Connections ###" header line.
      if (window == "Controllers") text = text.substr(text.find('\n') + 1);  // its header
      EXPECT_EQ(text.substr(0, text.find('\n')), line) << c.Name << ": " << window;
    }
  }
}

TEST_F(ControllerWindowsTest, AHiddenWindowIsNotDrawn) {
  Start(ovrControllerType_Remote | ovrControllerType_LTouch);
  WindowVisibility visibility;
  RunFrames(harness_, 2, Draw(visibility));
  EXPECT_EQ(harness_.LastFrameWindows, (Words{"Controllers"}));
  SetShown(visibility, "Controllers", false);
  // A fresh Draw is built because the closure holds its own copy of visibility.
  RunFrame(harness_, Draw(visibility));
  EXPECT_EQ(harness_.LastFrameWindows, Words{});
}

}  // namespace telvane
