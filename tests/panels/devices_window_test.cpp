// The "Devices" window and the marks of the extra devices.
#include "panels/devices_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "panels/device_marks.h"
#include "panels/room_layout_plan.h"
#include "tests/support/imgui_harness.h"

namespace telvane {
namespace {

// Builds readings that exercise each kind of row. Device 0 is fully located with a role. Device 1
// has a malformed name, no role but a path, and only orientation flags, so it expects "Position
// not tracked". LeftOut of 3 expects the "3 more devices than the 16 kept" line. Hand 0 stays
// inactive, which the window reports as "left hand: not tracked".
DeviceReadings TwoTrackersAndHands() {
  DeviceReadings readings{};
  readings.Count = 2;
  std::strcpy(readings.Devices[0].Name, "Waist tracker");
  std::strcpy(readings.Devices[0].Role, "waist");
  readings.Devices[0].Location.Flags = kDeviceLocated;
  readings.Devices[0].Location.Pose.Position = {0.5f, 1.0f, -0.25f};
  // A name with a line break and a byte that is not UTF-8; no role, a path.
  std::strcpy(readings.Devices[1].Name, "Bad\nname\xff");
  std::strcpy(readings.Devices[1].Path, "/devices/rig/tracker");
  readings.Devices[1].Location.Flags = kDeviceOrientationValid | kDeviceOrientationTracked;
  readings.LeftOut = 3;
  readings.HasHands = true;
  readings.Hands[1].Active = true;
  readings.Hands[1].Joints[1].Flags = kDeviceLocated;
  std::strcpy(readings.Unavailable, "eye gaze (XR_EXT_eye_gaze_interaction)");
  return readings;
}

class DevicesWindowTest : public testing::Test {
 protected:
  void SetUp() override { StartHarness(harness_); }
  void TearDown() override { StopHarness(harness_); }

  // Captures shown by reference, so shown must outlive every frame run with the closure. Each
  // frame passes the fixture's recorder, hasDevices_ and playback_, so a test can change them
  // between frames and then read the request the window wrote into playback_.
  std::function<void()> Draw(const DevicesShown& shown) {
    return [this, &shown] { DrawDevicesWindow(shown, recorder_, hasDevices_, playback_); };
  }

  ImGuiHarness harness_;
  Recorder recorder_ = CreateRecorder();
  bool hasDevices_ = false;
  PlaybackWindowState playback_;
};

TEST_F(DevicesWindowTest, ShowsEveryDeviceWithItsStateAndWhatIsLeftOut) {
  DeviceRates rates;
  rates.Trackers[0] = 250.0f;
  // Only tracker 0 gets a rate, 250, which the window prints as "250 Hz Rate".
  const DevicesShown shown = LiveDevices(TwoTrackersAndHands(), rates);
  RunFrames(harness_, 3, Draw(shown));
  const std::string& text = harness_.WindowText["Devices"];
  // The name is expected with its line break and its 0xff byte written out as escapes, not as raw
  // bytes.
  for (const char* line :
       {"Waist tracker", "waist Role", "Tracked Tracking", "250 Hz Rate", "Bad\\nname\\xff",
        "/devices/rig/tracker Role", "Position not tracked Tracking", "left hand: not tracked",
        "The runtime lists 3 more devices than the 16 kept: the first 16 are shown",
        "Not offered by the runtime: eye gaze (XR_EXT_eye_gaze_interaction)"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(text.find("Export Devices CSV"), std::string::npos);  // nothing recorded
}

TEST_F(DevicesWindowTest, SaysWhenThereIsNothingAndOffersTheExportOfARecording) {
  const DevicesShown none = LiveDevices(DeviceReadings{}, DeviceRates{});
  RunFrames(harness_, 2, Draw(none));
  EXPECT_TRUE(HasLine(harness_, "No trackers, hand joints or eye gaze"));

  // A recording with devices: the export is offered.
  StopHarness(harness_);
  // The harness is restarted so the recording half starts from fresh ImGui state.
  StartHarness(harness_);
  AppendSample(recorder_, TrackingSample{});
  hasDevices_ = true;
  RunFrames(harness_, 3, Draw(none));
  // The button is present and clickable; with a recording that has devices and no export running,
  // the click sets the request kind to DevicesCsv.
  ASSERT_TRUE(ClickItem(harness_, "Devices", "Export Devices CSV", Draw(none)));
  EXPECT_EQ(playback_.Request.Kind, FileRequestKind::DevicesCsv);
  // One export at a time: the button does nothing while another is written.
  playback_.Request = {};
  // The button still shows, so the click succeeds, but no request is made.
  playback_.Exporting = true;
  ASSERT_TRUE(ClickItem(harness_, "Devices", "Export Devices CSV", Draw(none)));
  EXPECT_EQ(playback_.Request.Kind, FileRequestKind::None);
  // Nor for a recording without devices.
  playback_.Exporting = false;
  hasDevices_ = false;
  ASSERT_TRUE(ClickItem(harness_, "Devices", "Export Devices CSV", Draw(none)));
  EXPECT_EQ(playback_.Request.Kind, FileRequestKind::None);
}

TEST(DeviceTexts, TrackingAndRate) {
  struct Case {
    uint32_t Flags;
    const char* Text;
  };
  // Both flags valid and tracked gives "Tracked"; valid but only one of them tracked names the
  // untracked one; valid with neither tracked gives "Not tracked"; no flags at all gives "Not
  // located".
  for (const Case& c :
       {Case{kDeviceLocated, "Tracked"}, Case{0, "Not located"},
        Case{kDeviceOrientationValid | kDeviceOrientationTracked | kDevicePositionValid,
             "Position not tracked"},
        Case{kDevicePositionValid | kDevicePositionTracked | kDeviceOrientationValid,
             "Orientation not tracked"},
        Case{kDevicePositionValid | kDeviceOrientationValid, "Not tracked"}}) {
    EXPECT_EQ(DeviceTrackingText(c.Flags), c.Text) << c.Flags;
  }
  // A negative rate means unknown and prints "-". Rates are rounded, so 89.6 prints as "90 Hz".
  EXPECT_EQ(DeviceRateText(-1.0f), "-");
  EXPECT_EQ(DeviceRateText(89.6f), "90 Hz");
}

TEST(DeviceMarks, EachOfTheTrackersKeptHasItsOwnMark) {
  std::set<std::pair<int, ImU32>> marks;
  std::set<ImU32> firstColours;
  // Shape and colour together must be distinct for every kept index, and the first 8 indices must
  // also differ by colour alone.
  for (std::size_t i = 0; i < kMaxTrackedDevices; ++i) {
    const DeviceMark mark = TrackerMark(i);
    marks.insert({static_cast<int>(mark.Shape), mark.Color});
    if (i < 8) firstColours.insert(mark.Color);
  }
  EXPECT_EQ(marks.size(), kMaxTrackedDevices);
  EXPECT_EQ(firstColours.size(), 8u);
  // None is drawn in a colour the plan already uses for something else.
  for (const auto& [shape, colour] : marks) {
    for (const ImU32 taken : {kOuterBoundaryColor, kPlayAreaColor, kLeftHandColor, kRightHandColor,
                              kHeadCircleColor, kOriginCircleColor, kSensorColor, kJointColor}) {
      EXPECT_NE(colour, taken);
    }
  }
}

TEST(DeviceMarks, ThePlanMarksTrackersAndJoints) {
  const TrackingSample sample{};
  // The second tracker's flag is false, so it should be drawn in the untracked form of its colour.
  const PlanDevice trackers[] = {{{0.5f, 1.0f, 0.5f}, true}, {{-0.5f, 0.1f, 0.2f}, false}};
  const PlanDevice joints[] = {{{0.1f, 1.0f, 0.1f}, true}};
  const ovrVector3f area[] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
  const RoomPlan plan = BuildRoomPlan({}, area, sample, false, PlanArea{0, 0, 200, 200},
                                      PlanDevices{trackers, joints});
  int dots = 0;
  std::vector<PlanShape> polygons;
  // The play area is itself a 4-point closed polyline, so its colour is left out; the remaining
  // small polylines are the tracker marks, and dots are joints.
  for (const PlanShape& shape : plan.Shapes) {
    if (shape.Kind == PlanShapeKind::Dot) ++dots;
    if (shape.Kind == PlanShapeKind::ClosedPolyline && shape.PointCount <= 4 &&
        shape.Color != kPlayAreaColor) {
      polygons.push_back(shape);
    }
  }
  EXPECT_EQ(dots, 1);
  ASSERT_EQ(polygons.size(), 2u);
  EXPECT_EQ(polygons[0].Color, TrackerMark(0).Color);
  EXPECT_EQ(polygons[1].Color, UntrackedColor(TrackerMark(1).Color));
  EXPECT_EQ(polygons[1].PointCount, 4);  // the second mark is a square
}

// In playback a device's rate comes from the recording: its pose changes in
// the second of samples up to the shown one. A device missing from the
// shown sample is not shown.
TEST(RecordedDevices, ShowTheFrameWithEachDevicesOwnRate) {
  // Sample i sits at time i/100, so 100 samples make one second.
  std::vector<TrackingSample> samples(300);
  DeviceTrack track;
  track.Devices = {{DeviceKind::Tracker, -1, -1, "Fast", "waist", ""},
                   {DeviceKind::Tracker, -1, -1, "Slow", "", "/slow"},
                   {DeviceKind::HandJoint, 1, 1, "right hand wrist", "right hand", ""}};
  for (int i = 0; i < 300; ++i) {
    samples[static_cast<std::size_t>(i)].Time = static_cast<float>(i) / 100.0f;
    DeviceLocation fast{};
    // x changes at every sample, which gives about 100 Hz; Slow's x changes every fourth sample (i
    // / 4 truncates), which gives about 25 Hz.
    fast.Pose.Position.x = static_cast<float>(i);  // changes at every sample
    DeviceLocation slow{};
    slow.Pose.Position.x = static_cast<float>(i / 4);  // every fourth
    // The first number of each state is an index into track.Devices. The hand joint (index 2)
    // shares Fast's location, so its x at sample 200 is 200.
    std::vector<DeviceState> states = {{0, fast}, {2, fast}};
    if (i < 250) states.push_back({1, slow});
    AppendStates(track, states);
  }
  // The rate is measured over the second before sample 200, that is samples 100 to 200, when both
  // trackers are present.
  DevicesShown shown = RecordedDevices(track, 200, samples);
  ASSERT_EQ(shown.Trackers.size(), 2u);
  EXPECT_EQ(shown.Trackers[0].Name, "Fast");
  EXPECT_NEAR(shown.Trackers[0].Rate, 100.0f, 1.0f);
  EXPECT_EQ(shown.Trackers[1].RoleOrPath, "/slow");
  EXPECT_NEAR(shown.Trackers[1].Rate, 25.0f, 1.0f);
  EXPECT_TRUE(shown.Hands[1].Active);
  EXPECT_FALSE(shown.Hands[0].Active);
  EXPECT_NEAR(shown.Hands[1].Rate, 100.0f, 1.0f);
  EXPECT_EQ(shown.Hands[1].Joints[1].Pose.Position.x, 200.0f);

  shown = RecordedDevices(track, 260, samples);
  ASSERT_EQ(shown.Trackers.size(), 1u);  // "Slow" is gone from sample 250 on
  // Without the samples the rates are not known.
  EXPECT_LT(RecordedDevices(track, 200).Trackers[0].Rate, 0.0f);
}

}  // namespace
}  // namespace telvane
