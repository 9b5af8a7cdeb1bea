// The Devices CSV: whole files compared with fixtures.
#include "export/devices_csv_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

namespace fs = std::filesystem;

// Reads a fixture as raw bytes from the fixtures folder. A missing file is reported with its path,
// and because EXPECT does not stop the test, the read still runs and the byte comparison then
// fails as well.
std::string Fixture(const std::string& name) {
  const fs::path path = fs::path(TELVANE_FIXTURES_DIR) / name;
  EXPECT_TRUE(fs::exists(path)) << path;
  return ReadFileBytes(path);
}

// Only x and the flags vary between devices. The orientation is a quarter turn about y, and the
// radius stays zero unless a joint passes its own.
DeviceLocation Location(float x, uint32_t flags, float radius = 0.0f) {
  DeviceLocation l{};
  l.Flags = flags;
  l.Pose.Position = {x, 1.5f, -0.25f};
  l.Pose.Orientation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
  l.LinearVelocity = {9.0f, 9.0f, 9.0f};  // never written
  l.Radius = radius;
  return l;
}

// A waist tracker; a foot tracker with a name that needs quoting and
// escaping, no role but a path, missing from the second sample; a joint.
struct Recording {
  std::vector<TrackingSample> Samples;
  std::vector<SampleTiming> Timing;
  DeviceTrack Devices;
};

Recording SmallRecording() {
  Recording r;
  r.Samples.resize(3);
  for (int i = 0; i < 3; ++i) {
    // Sample times are 4 ms apart (250 Hz): 0, 0.004 and 0.008.
    r.Samples[static_cast<std::size_t>(i)].Time = static_cast<float>(i) / 250.0f;
    // Runtime time is 1000.5 s plus the sample's offset, so sample 2 is at 1000.508; the other two
    // timing fields stay zero.
    r.Timing.push_back({1000.5 + i / 250.0, 0.0f, 0});
  }
  r.Devices.Devices = {
      {DeviceKind::Tracker, -1, -1, "Waist", "waist", "/virtual/0"},
      {DeviceKind::Tracker, -1, -1, "Foot, \"left\"\n\xff", "", "/virtual/1"},
      {DeviceKind::HandJoint, 1, 5, "right hand thumb_tip", "right hand", ""},
  };
  // The first sample lists all three devices in index order. The foot has only a valid
  // orientation, with no position.
  const DeviceState first[] = {{0, Location(0.125f, kDeviceLocated)},
                               {1, Location(-1.0f, kDeviceOrientationValid)},
                               {2, Location(0.3f, kDeviceLocated, 0.0085f)}};
  // The second sample leaves out device 1, the foot, and gives the joint a NaN x with no flags at
  // all.
  const DeviceState second[] = {{0, Location(0.25f, kDeviceLocated)},
                                {2, Location(std::numeric_limits<float>::quiet_NaN(), 0, 0.0085f)}};
  // The third sample lists the devices in reverse order, and the waist's x is a tiny 1e-7.
  const DeviceState third[] = {
      {2, Location(0.5f, kDevicePositionValid | kDevicePositionTracked, 0.0085f)},
      {1, Location(-2.0f, kDeviceLocated)},
      {0, Location(1e-7f, kDeviceLocated)}};
  // One call per sample, in sample order, so frame k of the track belongs to sample k.
  AppendStates(r.Devices, first);
  AppendStates(r.Devices, second);
  AppendStates(r.Devices, third);
  return r;
}

TEST(DevicesCsvExport, MatchesTheFixtures) {
  const Recording small = SmallRecording();
  struct Case {
    const char* Fixture;
    std::span<const TrackingSample> Samples;
    std::span<const SampleTiming> Timing;
    const DeviceTrack* Devices;
  };
  // An empty track: no devices and no frames.
  const DeviceTrack none;
  const Case cases[] = {
      {"devices_csv_small.csv", small.Samples, small.Timing, &small.Devices},
      // Without timing the runtime time stays empty.
      {"devices_csv_untimed.csv", small.Samples, {}, &small.Devices},
      // A take without extra devices: the header alone.
      {"devices_csv_none.csv", small.Samples, small.Timing, &none},
  };
  // Each case gets its own temporary folder. The sample count reported is 3 every time, even when
  // no devices are written.
  for (const Case& c : cases) {
    TempFolder folder("telvane-devices-csv");
    const std::string path = folder / "devices.csv";
    const Result<Exported> result = ExportDevicesCsv(c.Samples, c.Timing, *c.Devices, path);
    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(result.Value.Samples, 3u);
    EXPECT_EQ(ReadFileBytes(path), Fixture(c.Fixture)) << c.Fixture;
  }
}

// Cancel is set before the call, so the export stops before finishing. Neither the chosen name nor
// any temporary file is left in the folder.
TEST(DevicesCsvExport, ACancelledExportLeavesNoFile) {
  const Recording small = SmallRecording();
  TempFolder folder("telvane-devices-csv");
  const std::string path = folder / "devices.csv";
  ExportControl control;
  control.Cancel = true;
  const Result<Exported> result =
      ExportDevicesCsv(small.Samples, small.Timing, small.Devices, path, &control);
  EXPECT_TRUE(result.Cancelled);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(folder.Path));
}

}  // namespace
}  // namespace telvane
