// The extra devices of a take: written beside the samples, read back bit
// for bit, gaps kept, damage said and left out, and takes without them.
#include "takes/take_devices.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "takes/take_checksum.h"
#include "takes/take_file.h"
#include "takes/take_writer.h"
#include "tests/support/take_fixture.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

DeviceLocation Location(int sample, uint32_t device) {
  DeviceLocation l{};
  l.Flags = (sample + device) % 3 == 0 ? kDeviceLocated : kDeviceOrientationValid;
  l.Pose.Orientation = {0.0f, 0.0f, 0.0f, 1.0f};
  l.Pose.Position = {static_cast<float>(sample), static_cast<float>(device), -0.0f};
  l.LinearVelocity = {0.5f, -1.0f, 1e-30f};
  uint32_t nan = 0x7fc12345;  // a NaN with a payload survives
  std::memcpy(&l.AngularVelocity.x, &nan, 4);
  l.Radius = device >= 2 ? 0.01f : 0.0f;
  return l;
}

// Two trackers, one hand joint and the gaze; the second tracker appears at
// sample 100, is gone from 300 to 349 and named with bytes that are not text.
DeviceTrack Devices(int count) {
  DeviceTrack track;
  track.Devices = {
      {DeviceKind::Tracker, -1, -1, "Waist", "waist", "/virtual/0"},
      {DeviceKind::Tracker, -1, -1, std::string("Foot\n\xff\0x", 8), "", "/virtual/1"},
      {DeviceKind::HandJoint, 0, 10, "left hand index_tip", "left hand", ""},
      {DeviceKind::Gaze, -1, -1, "eye gaze", "gaze", ""},
  };
  for (int i = 0; i < count; ++i) {
    std::vector<DeviceState> states;
    for (uint32_t d = 0; d < 4; ++d) {
      if (d == 1 && (i < 100 || (i >= 300 && i < 350))) continue;
      states.push_back({d, Location(i, d)});
    }
    AppendStates(track, states);
  }
  return track;
}

std::vector<std::byte> Encoded(std::span<const DeviceState> states) {
  std::vector<std::byte> counts;
  std::vector<std::byte> bytes;
  AppendEncodedFrame(states, counts, bytes);
  return bytes;
}

void ExpectSameFrames(const DeviceTrack& read, const DeviceTrack& written, std::size_t count) {
  ASSERT_EQ(FrameCount(read), count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto a = FrameStates(read, i);
    const auto b = FrameStates(written, i);
    ASSERT_EQ(a.size(), b.size()) << i;
    EXPECT_EQ(Encoded(a), Encoded(b)) << i;
  }
}

void Sql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(TakeDevices, ReadBackBitForBitWithTheirGaps) {
  TempFolder folder("telvane-devices");
  const std::string path = folder / "take.telvane";
  const DeviceTrack written = Devices(600);
  ASSERT_EQ(WriteTake(path, ExampleTakeInfo(), EvenlyTimedSamples(600, 100.0f), {}, written).Error,
            "");
  Take take;
  const Result<TakeRead> read = ReadTake(path, take);
  ASSERT_TRUE(read.Ok) << read.Error;
  EXPECT_EQ(read.Value.Warning, "");
  ASSERT_EQ(take.Devices.Devices.size(), 4u);
  EXPECT_EQ(take.Devices.Devices[1].Name, std::string("Foot\n\xff\0x", 8));
  EXPECT_EQ(take.Devices.Devices[1].Path, "/virtual/1");
  EXPECT_EQ(take.Devices.Devices[2].Kind, DeviceKind::HandJoint);
  EXPECT_EQ(take.Devices.Devices[2].Hand, 0);
  EXPECT_EQ(take.Devices.Devices[2].Joint, 10);
  ExpectSameFrames(take.Devices, written, 600);
  EXPECT_EQ(FrameStates(take.Devices, 99).size(), 3u);   // before the foot appears
  EXPECT_EQ(FrameStates(take.Devices, 320).size(), 3u);  // the foot's gap
  EXPECT_EQ(FrameStates(take.Devices, 350).size(), 4u);
}

TEST(TakeDevices, TheWriterKeepsThemAsTheyArrive) {
  TempFolder folder("telvane-devices");
  const std::string path = folder / "take.telvane";
  const DeviceTrack all = Devices(700);
  const std::vector<TrackingSample> samples = EvenlyTimedSamples(700, 100.0f);
  {
    TakeWriterHandle writer =
        StartTakeWriter({{}, path}, ExampleTakeInfo(), std::chrono::system_clock::now());
    // The devices table grows as devices are met: the writer is handed a
    // track that grows with it.
    DeviceTrack growing;
    growing.Devices = {all.Devices[0]};
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (i == 100) growing.Devices = all.Devices;
      AppendStates(growing, FrameStates(all, i));
      AppendToTake(*writer, samples[i], SampleTiming{}, growing, i);
    }
  }
  Take take;
  const Result<TakeRead> read = ReadTake(path, take);
  ASSERT_TRUE(read.Ok) << read.Error;
  EXPECT_EQ(read.Value.Warning, "");
  EXPECT_EQ(take.Devices.Devices.size(), 4u);
  ExpectSameFrames(take.Devices, all, 700);
}

TEST(TakeDevices, DamageIsSaidAndLeftOutNeverShifted) {
  struct Case {
    const char* Name;
    const char* Sql;
    const char* Warning;
    int Samples;
    // States of the devices left at sample 20 and sample 300.
    std::size_t At20;
    std::size_t At300;
  };
  const Case cases[] = {
      {"device-renamed", "UPDATE devices SET name = x'41' WHERE device = 0;",
       "1 of its devices is damaged and left out", 600, 2, 2},
      // A device's row lost: its number stays its own.
      {"device-row-gone", "DELETE FROM devices WHERE device = 1;",
       "1 of its devices is damaged and left out", 600, 3, 3},
      // States of a device the take does not list are counted, not dropped
      // silently.
      {"last-device-row-gone", "DELETE FROM devices WHERE device = 3;",
       "600 device states name a device the take does not list and are left out", 600, 2, 2},
      {"states-changed",
       "UPDATE device_samples SET states = zeroblob(length(states)) WHERE chunk = 1;",
       "the devices of 256 samples are damaged and left out", 600, 3, 0},
      {"states-row-gone", "DELETE FROM device_samples WHERE chunk = 0;",
       "the devices of 256 samples are damaged and left out", 600, 0, 3},
      {"counts-lie", "UPDATE device_samples SET state_count = state_count + 1 WHERE chunk = 2;",
       "the devices of 88 samples are damaged and left out", 600, 3, 3},
      // A row of samples left out takes its states with it; the rest keep
      // their places.
      {"samples-row-damaged", "UPDATE samples SET checksum = checksum + 1 WHERE chunk = 0;",
       "samples 0 to 255", 344, 4, 4},
  };
  for (const Case& c : cases) {
    TempFolder folder("telvane-devices");
    const std::string path = folder / "take.telvane";
    ASSERT_EQ(
        WriteTake(path, ExampleTakeInfo(), EvenlyTimedSamples(600, 100.0f), {}, Devices(600)).Error,
        "");
    Sql(path, c.Sql);
    Take take;
    const Result<TakeRead> read = ReadTake(path, take);
    ASSERT_TRUE(read.Ok) << c.Name << ": " << read.Error;
    EXPECT_NE(read.Value.Warning.find(c.Warning), std::string::npos)
        << c.Name << ": " << read.Value.Warning;
    ASSERT_EQ(take.Samples.size(), static_cast<std::size_t>(c.Samples)) << c.Name;
    ASSERT_EQ(FrameCount(take.Devices), take.Samples.size()) << c.Name;
    EXPECT_EQ(FrameStates(take.Devices, 20).size(), c.At20) << c.Name;
    EXPECT_EQ(FrameStates(take.Devices, 300).size(), c.At300) << c.Name;
  }
}

// Damage that SQLite reports in the devices' table (a page that is not a
// table's page) leaves every sample without devices, and the reading of
// its samples (info's scan too) says so instead of refusing the take.
TEST(TakeDevices, AnUnreadableDevicesTableLeavesOnlyTheDevicesOut) {
  TempFolder folder("telvane-devices");
  const std::string path = folder / "take.telvane";
  ASSERT_EQ(
      WriteTake(path, ExampleTakeInfo(), EvenlyTimedSamples(600, 100.0f), {}, Devices(600)).Error,
      "");
  int64_t root = 0;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = 'devices'",
                                 -1, &s, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    root = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
  }
  ASSERT_GT(root, 1);
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp((root - 1) * 65536);
    file.put('\x77');  // no kind of b-tree page
  }
  const std::string said = "its devices cannot be read (";
  Take take;
  const Result<TakeRead> read = ReadTake(path, take);
  ASSERT_TRUE(read.Ok) << read.Error;
  EXPECT_EQ(read.Value.Warning.rfind(said, 0), 0u) << read.Value.Warning;
  ASSERT_EQ(take.Samples.size(), 600u);
  ASSERT_EQ(FrameCount(take.Devices), 600u);
  EXPECT_TRUE(take.Devices.States.empty());

  TakeInfo info;
  std::size_t scanned = 0;
  const Result<TakeRead> scan =
      ScanTake(path, info,
               [&](std::span<const TrackingSample> samples, auto) { scanned += samples.size(); });
  ASSERT_TRUE(scan.Ok) << scan.Error;
  EXPECT_EQ(scan.Value.Warning, read.Value.Warning);
  EXPECT_EQ(scanned, 600u);
}

TEST(TakeDevices, RowsHoldEachSamplesCountAndChecksums) {
  // The checksum of a row of states covers its numbers and both blobs, as
  // docs/recording-format.md describes it.
  TempFolder folder("telvane-devices");
  const std::string path = folder / "take.telvane";
  ASSERT_EQ(WriteTake(path, ExampleTakeInfo(), EvenlyTimedSamples(3, 100.0f), {}, Devices(3)).Error,
            "");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT chunk, first_sample, sample_count, state_count, counts, "
                               "states, checksum FROM device_samples",
                               -1, &s, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(s, 2), 3);
  EXPECT_EQ(sqlite3_column_int64(s, 3), 9);  // 3 states in each of 3 samples
  const auto blob = [&](int column) {
    return std::span(static_cast<const std::byte*>(sqlite3_column_blob(s, column)),
                     static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
  };
  EXPECT_EQ(blob(4).size(), 6u);
  EXPECT_EQ(blob(5).size(), 9u * kDeviceStateRecordSize);
  EXPECT_EQ(sqlite3_column_int64(s, 6), int64_t{RowChecksum({0, 0, 3, 9}, {blob(4), blob(5)})});
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST(TakeDevices, ATakeWithoutDevicesReadsNone) {
  TempFolder folder("telvane-devices");
  const std::string path = folder / "take.telvane";
  ASSERT_EQ(WriteTake(path, ExampleTakeInfo(), EvenlyTimedSamples(300, 100.0f)).Error, "");
  Take take;
  ASSERT_TRUE(ReadTake(path, take).Ok);
  EXPECT_TRUE(take.Devices.Devices.empty());
  EXPECT_EQ(FrameCount(take.Devices), 300u);
  EXPECT_TRUE(take.Devices.States.empty());
}

}  // namespace
}  // namespace telvane
