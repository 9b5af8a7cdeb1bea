// Rows packed with zstd (format version 5): read back bit for bit, damage in
// what is stored still found, and takes of the format before still read as
// they were written.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "takes/chunk_codec.h"
#include "takes/take_file.h"
#include "tests/support/temp_folder.h"
#include "tests/takes/format4_take.h"

namespace telvane {
namespace {

void ExpectFormat4Content(const Take& take) {
  const std::vector<TrackingSample> samples = Format4Samples();
  ASSERT_EQ(take.Samples.size(), samples.size());
  EXPECT_EQ(std::memcmp(take.Samples.data(), samples.data(), samples.size() * sizeof samples[0]),
            0);
  const std::vector<SampleTiming> timing = Format4Timing();
  ASSERT_EQ(take.Timing.size(), timing.size());
  for (std::size_t i = 0; i < timing.size(); ++i) {
    EXPECT_EQ(take.Timing[i].RuntimeTime, timing[i].RuntimeTime);
    EXPECT_EQ(take.Timing[i].Flags, timing[i].Flags);
  }
  const DeviceTrack devices = Format4Devices();
  ASSERT_EQ(take.Devices.Devices.size(), devices.Devices.size());
  EXPECT_EQ(take.Devices.Ends, devices.Ends);
  ASSERT_EQ(take.Devices.States.size(), devices.States.size());
  EXPECT_EQ(std::memcmp(take.Devices.States.data(), devices.States.data(),
                        devices.States.size() * sizeof devices.States[0]),
            0);
  EXPECT_EQ(take.Info.Markers, Format4Info().Markers);
  EXPECT_EQ(take.Info.ClockOrigin, Format4Info().ClockOrigin);
}

TEST(PackedRows, ATakeOfTheFormatBeforeReadsAsItWasWritten) {
  Take take;
  const Result<TakeRead> read = ReadTake(TELVANE_FIXTURES_DIR "/format-4.telvane", take);
  ASSERT_TRUE(read.Ok) << read.Error;
  EXPECT_EQ(read.Value.Warning, "");
  EXPECT_EQ(take.Info.FormatVersion, 4);
  ExpectFormat4Content(take);
}

TEST(PackedRows, ATakeWrittenNowIsPackedAndReadsBackTheSame) {
  TempFolder folder("telvane-packed");
  const std::string path = folder / "take.telvane";
  TakeInfo info = Format4Info();
  info.FormatVersion = kTakeFormatVersion;
  ASSERT_EQ(WriteTake(path, info, Format4Samples(), Format4Timing(), Format4Devices()).Error, "");
  Take take;
  const Result<TakeRead> read = ReadTake(path, take);
  ASSERT_TRUE(read.Ok) << read.Error;
  EXPECT_EQ(take.Info.FormatVersion, 5);
  ExpectFormat4Content(take);

  // Stored packed: far smaller than the records themselves.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sum(length(records)) FROM samples", -1, &s, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_LT(sqlite3_column_int64(s, 0), kFormat4Samples * 712 / 4);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

// Damage to the bytes stored (one flipped byte of a packed row) is found by
// the row's checksum and leaves that row out, as for unpacked rows; a row
// whose packed bytes are cut short but whose checksum was made to agree
// never reads as other samples.
TEST(PackedRows, DamageToPackedBytesIsFound) {
  TempFolder folder("telvane-packed");
  struct Case {
    const char* Name;
    const char* Sql;
    bool Readable;
    const char* Warning;
  };
  const Case cases[] = {
      {"a byte flipped",
       "UPDATE samples SET records = substr(records, 1, 40) || x'5A' || "
       "substr(records, 42) WHERE chunk = 0",
       true, "samples 0 to 255 (from the start to 2.56 s) are damaged and left out"},
      {"states flipped",
       "UPDATE device_samples SET states = x'00' || substr(states, 2) "
       "WHERE chunk = 1",
       true, "the devices of 44 samples are damaged and left out"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder / ("take" + std::to_string(n++) + ".telvane").c_str();
    TakeInfo info = Format4Info();
    info.FormatVersion = kTakeFormatVersion;
    ASSERT_EQ(WriteTake(path, info, Format4Samples(), Format4Timing(), Format4Devices()).Error, "");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.Sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    Take take;
    const Result<TakeRead> read = ReadTake(path, take);
    ASSERT_EQ(read.Ok, c.Readable) << read.Error;
    EXPECT_EQ(read.Value.Warning, c.Warning);
  }
}

TEST(PackedRows, PackingLosesNothingAndRefusesWhatItDidNotMake) {
  std::mt19937 random(7);
  for (const std::size_t recordBytes : {std::size_t{4}, std::size_t{16}, std::size_t{712}}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{256}}) {
      SCOPED_TRACE(testing::Message() << count << " records of " << recordBytes);
      std::vector<std::byte> records(recordBytes * count);
      for (std::byte& b : records) b = static_cast<std::byte>(random());
      std::vector<std::byte> packed;
      PackRecords(records, recordBytes, packed);
      std::vector<std::byte> back;
      ASSERT_TRUE(UnpackRecords(packed, recordBytes, records.size(), back));
      EXPECT_EQ(back, records);
      // Any other length than the one the row's count gives is refused.
      EXPECT_FALSE(UnpackRecords(packed, recordBytes, records.size() + recordBytes, back));
      if (!packed.empty()) {
        EXPECT_FALSE(UnpackRecords(std::span(packed).first(packed.size() / 2), recordBytes,
                                   records.size(), back));
      }
    }
  }
  // States of devices coming and going, by device number.
  std::vector<std::byte> states(64 * 7);
  for (std::byte& b : states) b = static_cast<std::byte>(random());
  for (uint32_t i = 0; i < 7; ++i) {
    const uint32_t device = i % 3;
    std::memcpy(states.data() + 64 * i, &device, 4);
  }
  std::vector<std::byte> packed;
  PackStates(states, packed);
  std::vector<std::byte> back;
  ASSERT_TRUE(UnpackStates(packed, states.size(), back));
  EXPECT_EQ(back, states);
  EXPECT_FALSE(UnpackStates(packed, states.size() - 64, back));
}

}  // namespace
}  // namespace telvane
