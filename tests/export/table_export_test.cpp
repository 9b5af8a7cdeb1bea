// The long-form table: whole files compared with fixtures, and the line
// counting times the main CSV would repeat.
#include "export/table_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

namespace fs = std::filesystem;

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return void and cannot be used in a
// function that returns a string. A missing fixture is reported with its full path.
std::string Fixture(const std::string& name) {
  const fs::path path = fs::path(TELVANE_FIXTURES_DIR) / name;
  EXPECT_TRUE(fs::exists(path)) << path;
  return ReadFileBytes(path);
}

// Every field except the x position, the flags and the radius is fixed, so devices differ only
// where the test asks. The orientation, with y and w both 0.70710677, is a quarter turn about y.
DeviceLocation Location(float x, uint32_t flags, float radius = 0.0f) {
  DeviceLocation l{};
  l.Flags = flags;
  l.Pose.Position = {x, 1.5f, -0.25f};
  l.Pose.Orientation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
  l.LinearVelocity = {0.5f, 0.0f, -0.125f};
  l.AngularVelocity = {0.0f, 3.14159274f, 0.0f};
  l.Radius = radius;
  return l;
}

// Two samples: head, hands (the right one losing its position), one sensor
// in the second; a tracker whose name needs quoting, missing from the second
// sample; a hand joint; times that six digits cannot tell apart.
TEST(TableExport, WritesEveryDeviceOfEverySampleExactly) {
  std::vector<TrackingSample> samples(2, TrackingSample{});
  samples[0].Time = 1000.0f;
  // At six significant digits, %g prints "1000" for both 1000.0f and 1000.001f, so the two samples
  // print with equal times.
  samples[1].Time = 1000.001f;
  for (std::size_t i = 0; i < 2; ++i) {
    ovrTrackingState& t = samples[i].TrackingState;
    t.HeadPose.ThePose = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.1f, 1.7f, 0.3333333f}};
    t.HeadPose.LinearVelocity = {1e-7f, 0.0f, 0.0f};
    t.StatusFlags = ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
    t.HandPoses[0].ThePose = {{0.0f, 0.0f, 0.0f, 1.0f}, {-0.2f, 1.1f, -0.4f}};
    t.HandStatusFlags[0] = ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
    t.HandPoses[1].ThePose = {{0.5f, 0.5f, 0.5f, 0.5f}, {0.2f, 1.1f, -0.4f}};
    // The right hand keeps only its orientation flag in the first sample and has no status flags
    // in the second.
    t.HandStatusFlags[1] = i == 0 ? ovrStatus_OrientationTracked : 0u;
  }
  // Only the second sample carries a tracker pose.
  samples[1].TrackerCount = 1;
  samples[1].TrackerPoses[0].TrackerFlags = ovrTracker_Connected | ovrTracker_PoseTracked;
  samples[1].TrackerPoses[0].Pose = {{0.0f, 0.38268343f, 0.0f, 0.92387953f}, {1.5f, 2.0f, -1.5f}};
  DeviceTrack devices;
  devices.Devices = {
      {DeviceKind::Tracker, -1, -1, "Waist, \"main\"", "waist", "/virtual/0"},
      {DeviceKind::HandJoint, 0, 5, "left hand thumb_tip", "left hand", ""},
  };
  // Device 0, the quoted tracker, appears only in the first frame. Device 1, the hand joint,
  // appears in both, with only its orientation flag in the second.
  const DeviceState first[] = {{0, Location(0.125f, kDeviceLocated)},
                               {1, Location(0.3f, kDeviceLocated, 0.0085f)}};
  const DeviceState second[] = {{1, Location(0.25f, kDeviceOrientationValid, 0.0085f)}};
  // AppendStates is called once per sample, in sample order.
  AppendStates(devices, first);
  AppendStates(devices, second);

  const TempFolder folder("telvane-table");
  const std::string path = folder / "table.csv";
  const Result<Exported> written = ExportTable(samples, devices, path);
  ASSERT_TRUE(written.Ok) << written.Error;
  EXPECT_EQ(written.Value.Samples, 2u);
  EXPECT_EQ(ReadFileBytes(path), Fixture("table_small.csv"));

  // A recording without samples is the header alone.
  ASSERT_TRUE(ExportTable({}, {}, path).Ok);
  // The same path is written again, so this equality holds only if the export replaces the earlier
  // file rather than adding to it.
  EXPECT_EQ(ReadFileBytes(path), kTableHeader);
}

TEST(TableExport, CountsTheTimesTheMainCsvRepeats) {
  struct Case {
    const char* Name;
    std::vector<float> Times;
    uint64_t Repeats;
  };
  const Case cases[] = {
      {"90 Hz from the start", {0.0f, 1 / 90.0f, 2 / 90.0f}, 0},
      {"1000 Hz past 1000 s", {1000.0f, 1000.001f, 1000.002f, 1000.003f, 1000.004f, 1000.005f}, 4},
      {"a time held twice: the table cannot tell them apart either", {5.0f, 5.0f}, 0},
      {"no sample", {}, 0},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh counter, so repeats never carry from one case into the next.
    CsvTimeRepeats repeats;
    for (float time : c.Times) CountCsvTime(repeats, time);
    EXPECT_EQ(repeats.Repeats, c.Repeats) << c.Name;
  }
}

}  // namespace
}  // namespace telvane
