/*
 * Exports recordings with ExportCsv and compares each file byte for byte with a fixture. The cases
 * cover an empty recording, sensor counts from none to beyond the arrays, and extreme values. Most
 * samples start from a 0x44-filled sample, so any field the file should not hold would change the
 * bytes. Samples reach the exporter through RecorderOf, which appends them to a Recorder. Further
 * tests check the header's shape, the replacement of a longer existing file, a recording that
 * fills the initial storage, and the system's reason when a file cannot be written.
 */
#include "export/csv_export.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "export/output_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace telvane {

namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) {
  const fs::path path = fs::path(TELVANE_FIXTURES_DIR) / name;
  // EXPECT rather than ASSERT, so a missing fixture is reported with its path and the comparison
  // still runs.
  EXPECT_TRUE(fs::exists(path)) << path;
  return ReadFileBytes(path);
}

// Every byte 0x44, so each float reads 785.067: a field the file must not
// hold (thumbsticks, velocities, leveled poses, entries past TrackerCount...)
// shows up in a whole-file comparison.
TrackingSample FilledSample() {
  TrackingSample sample;
  std::memset(&sample, 0x44, sizeof sample);
  return sample;
}

// Orientation given w first, as the file writes it.
void SetPose(ovrPosef& pose, float px, float py, float pz, float w, float x, float y, float z) {
  pose.Position = {px, py, pz};
  // ovrQuatf stores x, y, z, w, so the w given first moves to the end.
  pose.Orientation = {x, y, z, w};
}

ovrPosef& HandPose(TrackingSample& sample, int hand) {
  return sample.TrackingState.HandPoses[hand].ThePose;
}

ovrPosef& HeadPose(TrackingSample& sample) { return sample.TrackingState.HeadPose.ThePose; }

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Plain numbers, unsigned masks, exponent notation, rounding, negative zero.
TrackingSample NoSensorSample() {
  TrackingSample s = FilledSample();
  s.Time = 12.3456789f;
  s.RemoteButtons = 257;
  // The largest uint32_t checks that masks are written unsigned.
  s.TouchButtons = 4294967295u;
  s.TouchTouches = 0;
  s.IndexTrigger[0] = 0.25f;
  s.IndexTrigger[1] = 1.0f;
  s.HandTrigger[0] = 0.5f;
  s.HandTrigger[1] = 1.0f / 3.0f;
  SetPose(HandPose(s, 0), 0.1f, -0.2f, 0.3f, -0.7071068f, 0.5f, -0.5f, 0.25f);
  // Covers exponent notation (0.00001, 100000), a value needing rounding (999999.5) and a negative
  // zero.
  SetPose(HandPose(s, 1), 0.00001f, 1234567.0f, -0.0f, 100000.0f, 0.0001f, 0.00001f, 999999.5f);
  SetPose(HeadPose(s), 1.5f, 1.75f, -2.125f, 0.7071068f, 0.0f, 0.7071068f, 0.0f);
  s.TrackerCount = 0;
  return s;
}

TrackingSample FourSensorSample() {
  TrackingSample s = FilledSample();
  s.Time = 1.0f / 60.0f;
  s.RemoteButtons = 1;
  s.TouchButtons = 2;
  s.TouchTouches = 3;
  s.IndexTrigger[0] = 0.0f;
  s.IndexTrigger[1] = 0.125f;
  s.HandTrigger[0] = 0.75f;
  s.HandTrigger[1] = 0.0f;
  SetPose(HandPose(s, 0), -0.25f, 1.0f, -0.5f, 1.0f, 0.0f, 0.0f, 0.0f);
  SetPose(HandPose(s, 1), 0.25f, 1.0f, -0.5f, 0.0f, 1.0f, 0.0f, 0.0f);
  SetPose(HeadPose(s), 0.0f, 1.6f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  s.TrackerCount = 4;
  SetPose(s.TrackerPoses[0].Pose, 1.0f, 2.0f, 3.0f, 0.9f, 0.1f, 0.2f, 0.3f);
  SetPose(s.TrackerPoses[1].Pose, -1.0f, -2.0f, -3.0f, 0.6f, -0.1f, 0.4f, -0.5f);
  SetPose(s.TrackerPoses[2].Pose, 0.001f, 0.0001f, 0.00001f, 1.0f, 0.0f, 0.0f, 0.0f);
  SetPose(s.TrackerPoses[3].Pose, 123456.0f, 1234567.0f, 12345678.0f, 0.5f, 0.5f, 0.5f, 0.5f);
  return s;
}

// NaN of both signs, infinities and the extremes of the float range, written
// with printf's spelling.
TrackingSample ExtremeValueSample() {
  // Value-initialized rather than filled, so only the extreme fields and the first sensor's pose
  // differ from zero.
  TrackingSample s{};
  s.IndexTrigger[0] = kNan;
  s.IndexTrigger[1] = -kNan;
  s.HandTrigger[0] = kInf;
  s.HandTrigger[1] = -kInf;
  SetPose(HandPose(s, 0), std::numeric_limits<float>::denorm_min(),
          std::numeric_limits<float>::max(), -std::numeric_limits<float>::min(), 1.0f, 0.0f, 0.0f,
          0.0f);
  s.TrackerCount = 1;
  SetPose(s.TrackerPoses[0].Pose, 0.0f, -0.0f, kInf, kNan, 0.0f, 0.0f, 0.0f);
  return s;
}

// Sample k of a short recording with k % 5 sensors; the sensor entries past
// the count keep the filler.
TrackingSample RecordingSample(int k) {
  TrackingSample s = FilledSample();
  const float f = static_cast<float>(k);
  s.Time = (f + 1.0f) / 90.0f;
  s.RemoteButtons = static_cast<uint32_t>(k);
  s.TouchButtons = 1u << k;
  s.TouchTouches = 0x100u + static_cast<uint32_t>(k);
  s.IndexTrigger[0] = f * 0.1f;
  s.IndexTrigger[1] = 1.0f - f * 0.1f;
  s.HandTrigger[0] = f * 0.2f;
  s.HandTrigger[1] = 1.0f - f * 0.2f;
  SetPose(HandPose(s, 0), -0.2f - f, 1.1f, -0.3f, 0.98f, 0.1f, -0.1f, f);
  SetPose(HandPose(s, 1), 0.2f + f, 1.1f, -0.3f, 0.98f, -0.1f, 0.1f, -f);
  SetPose(HeadPose(s), 0.0f, 1.7f + f * 0.01f, f * -0.01f, 0.5f, -0.5f, 0.5f, -0.5f);
  s.TrackerCount = static_cast<uint32_t>(k % 5);
  for (uint32_t i = 0; i < s.TrackerCount; ++i) {
    const float g = static_cast<float>(i);
    // Sensor 1 of sample 3, for example, sits at x = 3001, y = 2.5, z = −1 with w = 0.25.
    SetPose(s.TrackerPoses[i].Pose, g + f * 1000.0f, 2.5f, -g, 0.25f * g, 1.0f, 2.0f, 3.0f);
  }
  return s;
}

Recorder RecorderOf(const std::vector<TrackingSample>& samples) {
  Recorder recorder;
  for (const TrackingSample& sample : samples) {
    AppendSample(recorder, sample);
  }
  return recorder;
}

struct FileCase {
  const char* Name;
  std::vector<TrackingSample> Samples;
  const char* Fixture;
};

std::vector<FileCase> FileCases() {
  TrackingSample tooManySensors = FourSensorSample();
  // A count of 9 is past the four entries, so the file is expected to match the four-sensor
  // fixture.
  tooManySensors.TrackerCount = 9;

  std::vector<TrackingSample> recording;
  for (int k = 0; k < 7; ++k) {
    recording.push_back(RecordingSample(k));
  }

  return {
      {"empty recording", {}, "csv_empty.csv"},
      {"all-zero sample", {TrackingSample{}}, "csv_zero_sample.csv"},
      {"no sensor", {NoSensorSample()}, "csv_no_sensor.csv"},
      {"four sensors", {FourSensorSample()}, "csv_four_sensors.csv"},
      // A count past the arrays writes the four entries there are.
      {"sensor count past the arrays", {tooManySensors}, "csv_four_sensors.csv"},
      {"extreme values", {ExtremeValueSample()}, "csv_extreme_values.csv"},
      {"recording, last sample included", recording, "csv_recording.csv"},
  };
}

TEST(CsvExport, WritesFilesByteForByte) {
  for (const FileCase& c : FileCases()) {
    SCOPED_TRACE(c.Name);
    // Each case gets a fresh folder, so no file left by an earlier case can affect the comparison.
    TempFolder dir("telvane_csv");
    const fs::path path = dir.Path / "out.csv";
    const Result<Exported> result = ExportCsv(RecorderOf(c.Samples), path.string());
    EXPECT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(ReadFileBytes(path), Fixture(c.Fixture));
  }
}

// The header is a single line of 962 bytes ending in CR LF, with 56 commas for 57 columns and no
// other line break.
TEST(CsvExport, HeaderHasItsExactShape) {
  const std::string file = Fixture("csv_empty.csv");
  ASSERT_GE(file.size(), 2u);
  EXPECT_EQ(file.size(), 962u + 2u);
  EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
  EXPECT_EQ(std::count(file.begin(), file.end(), ','), 56);
  EXPECT_EQ(file.find('\n'), file.size() - 1);
}

TEST(CsvExport, ReplacesALongerExistingFile) {
  TempFolder dir("telvane_csv");
  const fs::path path = dir.Path / "old.csv";
  {
    std::ofstream old(path, std::ios::binary);
    old << std::string(100000, 'x');
  }
  const Result<Exported> result = ExportCsv(RecorderOf({TrackingSample{}}), path.string());
  EXPECT_TRUE(result.Ok) << result.Error;
  EXPECT_EQ(ReadFileBytes(path), Fixture("csv_zero_sample.csv"));
}

// A recording that fills the initial storage: 216,000 zero samples, every one
// of them written.
TEST(CsvExport, WritesEverySampleOfAFullSizeRecording) {
  Recorder recorder = CreateRecorder();
  // kInitialRecordingSamples zero samples exactly fill the storage CreateRecorder sets up, so the
  // export reads to the end of a full initial block.
  for (std::size_t i = 0; i < kInitialRecordingSamples; ++i) AppendSample(recorder, {});
  TempFolder dir("telvane_csv");
  const fs::path path = dir.Path / "full.csv";
  ASSERT_TRUE(ExportCsv(recorder, path.string()).Ok);

  std::string zeroLine;
  // A zero sample with no sensors writes 29 zeros, each followed by a comma, and then CR LF.
  for (int i = 0; i < 29; ++i) {
    zeroLine += "0,";
  }
  zeroLine += "\r\n";
  std::string expected = Fixture("csv_empty.csv");
  expected.reserve(expected.size() + kInitialRecordingSamples * zeroLine.size());
  for (std::size_t i = 0; i < kInitialRecordingSamples; ++i) {
    expected += zeroLine;
  }
  // EXPECT_TRUE on == rather than EXPECT_EQ, so a failure does not print both multi-megabyte
  // strings.
  EXPECT_TRUE(ReadFileBytes(path) == expected);
}

struct FailureCase {
  const char* Name;
  std::string Path;
  std::string Reason;
};

TEST(CsvExport, ReportsTheSystemsReasonWhenItCannotWrite) {
  TempFolder dir("telvane_csv");
  const std::vector<FailureCase> cases = {
      {"missing directory", (dir.Path / "no-such-dir" / "out.csv").string(), std::strerror(ENOENT)},
      {"path is a directory", dir.Path.string(), std::strerror(EISDIR)},
      {"empty path", "", std::strerror(ENOENT)},
      // A device is refused before anything is written to it.
      {"full device", "/dev/full", kNotARegularFileReason},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Skipped on systems with no /dev/full.
    if (c.Path == "/dev/full" && !fs::exists(c.Path)) {
      continue;
    }
    const Result<Exported> result = ExportCsv(RecorderOf({NoSensorSample()}), c.Path);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, c.Reason);
  }
  // A failed export leaves nothing behind, neither the missing directory nor any file in the
  // folder.
  EXPECT_FALSE(fs::exists(dir.Path / "no-such-dir"));
  EXPECT_TRUE(fs::is_empty(dir.Path));
}

}  // namespace

}  // namespace telvane
