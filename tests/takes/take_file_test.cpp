/*
 * Checks that a take file keeps every bit of its samples, header and timing, and that unreadable
 * files are refused with one message. Samples are filled with awkward float and double bit
 * patterns by walking the sample's fields, written with WriteTake, then read back whole with
 * ReadTake or row by row with ScanTake. They are compared as encoded records, not as floats, so
 * NaN payloads and -0 count. The helpers AwkwardTake, ExampleInfo, Encoded and Sql are shared by
 * the tests; Sql must run after WriteTake when it edits metadata, so that the checksum matches.
 */
#include "takes/take_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "capture/recorder.h"
#include "export/collada_export.h"
#include "export/csv_export.h"
#include "takes/record_codec.h"
#include "takes/take_checksum.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

namespace fs = std::filesystem;

// Bit patterns that a lossy store would change: NaNs with payloads (quiet
// and signalling, either sign), -0, infinities, the smallest subnormal.
constexpr uint32_t kFloatBits[] = {0x7fc12345, 0xffa00001, 0x7f800001, 0x80000000, 0x7f800000,
                                   0xff800000, 0x00000001, 0x3f800000, 0xc2c80000};
// The 8-byte counterpart of kFloatBits, used for double fields here and for RuntimeTime in the
// timing test.
constexpr uint64_t kDoubleBits[] = {0x7ff8000000abcdefULL, 0x8000000000000000ULL,
                                    0xfff0000000000000ULL, 0x7ff0000000000001ULL,
                                    0x0000000000000001ULL, 0x40091eb851eb851fULL};

// Fills every scalar field of the record from the tables, each field a
// different entry, so that fields swapped or left out change the result.
template <typename Record>
void FillWithAwkwardValues(Record& record, int seed) {
  // Field offsets are measured from the start of the record, so the bytes are written through a
  // byte pointer to the record.
  auto* base = reinterpret_cast<std::byte*>(&record);
  // The callback captures nothing, so the base pointer and the running index reach it through this
  // struct, passed as the void* argument.
  struct Context {
    std::byte* Base;
    int Index;
  } context{base, seed};
  // Only TrackingSample is filled; any other Record type is left as it was.
  if constexpr (std::is_same_v<Record, TrackingSample>) {
    ForEachSampleField(
        [](const FieldExtent& field, void* raw) {
          auto& c = *static_cast<Context*>(raw);
          // The index starts at the seed and rises by one per field, so each sample starts at a
          // different table entry: seed 10 with the nine float entries starts at entry 1, since 10
          // % 9 = 1.
          const int i = c.Index++;
          // An 8-byte field takes a double pattern; every other field is written with 4 bytes from
          // the float table.
          if (field.Size == 8) {
            const uint64_t bits = kDoubleBits[i % std::size(kDoubleBits)];
            std::memcpy(c.Base + field.Offset, &bits, 8);
          } else {
            const uint32_t bits = kFloatBits[i % std::size(kFloatBits)];
            std::memcpy(c.Base + field.Offset, &bits, 4);
          }
        },
        &context);
  }
}

std::vector<std::byte> Encoded(const TrackingSample& sample) {
  // The buffer is exactly one encoded record, whose size equals the summed field sizes, so struct
  // padding never enters a comparison.
  std::vector<std::byte> bytes(SampleRecordSize());
  EncodeSample(sample, bytes.data());
  return bytes;
}

// Four sensors, then fewer with junk behind the count; times that go up.
std::vector<TrackingSample> AwkwardTake(std::size_t count) {
  std::vector<TrackingSample> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    FillWithAwkwardValues(samples[i], static_cast<int>(i));
    // Time is set after the fill so that the times rise at 90 per second, replacing the awkward
    // value the fill gave it.
    samples[i].Time = static_cast<float>(i) / 90.0f;
    // Every third sample claims four trackers and the rest one or two (i = 4 gives 1, i = 5 gives
    // 2, i = 6 gives 4), so slots past the count keep their awkward values and must still
    // round-trip.
    samples[i].TrackerCount = i % 3 == 0 ? 4 : static_cast<uint32_t>(i % 3);
  }
  return samples;
}

TakeInfo ExampleInfo() {
  TakeInfo info;
  info.ProgramVersion = "9.8.7";
  info.CreatedUtc = "2026-12-17T04:36:22Z";
  info.RuntimeLink = "Virtual headset";
  info.RuntimeVersion = "1.26.0";
  std::strcpy(info.HmdDesc.ProductName, "Recorded Headset");
  std::strcpy(info.HmdDesc.SerialNumber, "SN-0042");
  info.HmdDesc.Type = ovrHmd_CV1;
  info.HmdDesc.Resolution = {2160, 1200};
  info.HmdDesc.DisplayRefreshRate = 90.0f;
  for (ovrFovPort& fov : info.HmdDesc.DefaultEyeFov) fov = {1.3f, 1.3f, 1.1f, 0.9f};
  info.HmdDesc.MaxEyeFov[0] = {1.4f, 1.2f, 1.0f, 0.8f};
  // One field holds an awkward bit pattern, so that the byte comparison of the headset description
  // after reading checks it bit for bit.
  info.HmdDesc.MaxEyeFov[1].UpTan = std::bit_cast<float>(0x7fc00001u);
  return info;
}

TEST(TakeRecord, CoversEveryFieldOfTheSample) {
  // Walking the fields in memory order, every gap must be padding (of a
  // field's or a record's alignment); a field left out would show as a gap.
  struct Walk {
    std::size_t End = 0;
    std::size_t Bytes = 0;
    bool Ok = true;
  } walk;
  ForEachSampleField(
      [](const FieldExtent& field, void* raw) {
        auto& w = *static_cast<Walk*>(raw);
        // Rounds the end of the previous field up to this field's alignment: an end of 12 with
        // alignment 8 gives (12 + 7) / 8 * 8 = 16.
        const std::size_t aligned =
            (w.End + field.Alignment - 1) / field.Alignment * field.Alignment;
        // A record holding a double starts on 8 bytes: the only padding.
        const bool recordPadding = field.Offset % 8 == 0 && field.Offset - w.End == 4;
        // A field that is neither at that aligned place nor after the 4-byte record padding leaves
        // a gap, meaning a field the walk skipped.
        if (field.Offset != aligned && !recordPadding) w.Ok = false;
        w.End = field.Offset + field.Size;
        w.Bytes += field.Size;
      },
      &walk);
  EXPECT_TRUE(walk.Ok);
  // The last field's end, rounded to the sample's alignment, must give sizeof, so no field is
  // missing at the tail: an end of 92 with alignment 8 must give a size of 96.
  EXPECT_EQ(
      (walk.End + alignof(TrackingSample) - 1) / alignof(TrackingSample) * alignof(TrackingSample),
      sizeof(TrackingSample));
  // The field bytes add up to the record size, so the encoded record holds every field and nothing
  // else.
  EXPECT_EQ(walk.Bytes, SampleRecordSize());
}

TEST(TakeFile, RoundTripKeepsEveryBitAndExportsIdentically) {
  TempFolder folder("telvane-take");
  // More than one row of the samples table, the last one partly filled.
  const std::vector<TrackingSample> samples = AwkwardTake(2 * kSamplesPerChunk + 7);
  const TakeInfo info = ExampleInfo();
  ASSERT_EQ(WriteTake(folder / "take.telvane", info, samples).Error, "");

  Take take;
  const Result<TakeRead> read = ReadTake(folder / "take.telvane", take);
  ASSERT_TRUE(read.Ok) << read.Error;
  ASSERT_EQ(take.Samples.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Comparing the encoded bytes is needed because == on the NaN fields would always fail.
    ASSERT_EQ(Encoded(take.Samples[i]), Encoded(samples[i])) << "sample " << i;
  }
  EXPECT_EQ(take.Info.ProgramVersion, "9.8.7");
  EXPECT_EQ(take.Info.CreatedUtc, "2026-12-17T04:36:22Z");
  EXPECT_EQ(take.Info.RuntimeLink, "Virtual headset");
  EXPECT_EQ(take.Info.RuntimeVersion, "1.26.0");
  EXPECT_EQ(take.Info.SampleCount, static_cast<int64_t>(samples.size()));
  // A raw byte comparison, so the NaN-patterned field counts too.
  EXPECT_EQ(std::memcmp(&take.Info.HmdDesc, &info.HmdDesc, sizeof(ovrHmdDesc)), 0);

  // The exports of the opened take equal those of the take before saving.
  const std::time_t when = 1'800'000'000;
  // The cast makes both pairs the same type, which the braced list needs; &take.Samples alone
  // would be a pointer to non-const.
  for (const auto& [name, recording] :
       {std::pair{"before", &samples},
        std::pair{"after", static_cast<const std::vector<TrackingSample>*>(&take.Samples)}}) {
    const std::string base = folder / name;
    ASSERT_TRUE(ExportCsv(std::span(*recording), base + ".csv").Ok);
    ASSERT_TRUE(ExportCollada(std::span(*recording), info.HmdDesc, base + ".dae", when).Ok);
  }
  EXPECT_EQ(ReadFileBytes(folder / "before.csv"), ReadFileBytes(folder / "after.csv"));
  EXPECT_EQ(ReadFileBytes(folder / "before.dae"), ReadFileBytes(folder / "after.dae"));
  // The head camera comes from the stored headset, not from any other.
  ASSERT_TRUE(ExportCollada(std::span(samples), ovrHmdDesc{}, folder / "other.dae", when).Ok);
  // Proves the comparison above could fail: a different headset changes the COLLADA file.
  EXPECT_NE(ReadFileBytes(folder / "other.dae"), ReadFileBytes(folder / "after.dae"));
}

TEST(TakeFile, ScanHandsOverEverySampleInOrderARowAtATime) {
  TempFolder folder("telvane-take");
  const std::vector<TrackingSample> samples = AwkwardTake(2 * kSamplesPerChunk + 7);
  ASSERT_EQ(WriteTake(folder / "take.telvane", ExampleInfo(), samples).Error, "");
  TakeInfo info;
  std::vector<std::size_t> pieces;
  std::size_t next = 0;
  const Result<TakeRead> read =
      ScanTake(folder / "take.telvane", info,
               [&](std::span<const TrackingSample> piece, std::span<const SampleTiming>) {
                 pieces.push_back(piece.size());
                 for (const TrackingSample& sample : piece) {
                   // ASSERT_LT inside the lambda only returns from the lambda, but it keeps
                   // samples[next] from being read past the end.
                   ASSERT_LT(next, samples.size());
                   EXPECT_EQ(Encoded(sample), Encoded(samples[next])) << "sample " << next;
                   ++next;
                 }
               });
  ASSERT_TRUE(read.Ok) << read.Error;
  EXPECT_EQ(next, samples.size());
  // The callback runs once per row of the samples table: two full rows of kSamplesPerChunk, then
  // the partly filled row of 7.
  EXPECT_EQ(pieces, (std::vector<std::size_t>{kSamplesPerChunk, kSamplesPerChunk, 7}));
  EXPECT_EQ(info.SampleCount, static_cast<int64_t>(samples.size()));
  EXPECT_EQ(info.ProgramVersion, "9.8.7");

  TakeInfo untouched;
  // A missing file fails the scan instead of calling the callback.
  EXPECT_FALSE(ScanTake(folder / "missing.telvane", untouched, [](auto, auto) {}).Ok);
}

// Beyond the pages every take has (one per table at least, whatever its
// length), the samples cost at most a fifth more than their records.
TEST(TakeFile, IsAtMostAFifthLargerThanItsSamples) {
  TempFolder folder("telvane-take");
  // A take with no samples measures the pages every take has, which are subtracted below so the
  // bound applies only to the samples.
  ASSERT_EQ(WriteTake(folder / "empty.telvane", ExampleInfo(), {}).Error, "");
  const std::vector<TrackingSample> samples = AwkwardTake(900);  // ten seconds
  ASSERT_EQ(WriteTake(folder / "take.telvane", ExampleInfo(), samples).Error, "");
  const double raw = static_cast<double>(samples.size() * SampleRecordSize());
  const auto empty = static_cast<double>(fs::file_size(folder / "empty.telvane"));
  // With raw at, say, 100000 bytes, the take may exceed the empty one by at most 120000.
  EXPECT_LE(static_cast<double>(fs::file_size(folder / "take.telvane")) - empty, 1.2 * raw);
}

// Runs sql on the file; the metadata's checksum is brought up to date, as a
// program writing the change on purpose would.
void Sql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_stmt* tables = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE name = 'metadata'", -1,
                               &tables, nullptr),
            SQLITE_OK);
  // A file may have no metadata table (the foreign case creates a fresh database), and then there
  // is no checksum to update.
  const bool hasMetadata = sqlite3_step(tables) == SQLITE_ROW;
  sqlite3_finalize(tables);
  if (hasMetadata) {
    // Updated after the edit, so a reader meets the edited values with a matching checksum, as in
    // the newer and short-count cases.
    EXPECT_EQ(UpdateMetadataChecksum(db).Error, "");
  }
  sqlite3_close(db);
}

TEST(TakeFile, TimingAndRateRoundTrip) {
  TempFolder folder("telvane-take");
  const std::vector<TrackingSample> samples = AwkwardTake(kSamplesPerChunk + 3);
  std::vector<SampleTiming> timing(samples.size());
  for (std::size_t i = 0; i < timing.size(); ++i) {
    timing[i].RuntimeTime = std::bit_cast<double>(kDoubleBits[i % std::size(kDoubleBits)]);
    timing[i].LateSeconds = std::bit_cast<float>(kFloatBits[i % std::size(kFloatBits)]);
    // Every fourth sample carries the TooLate gap flags and the others the raw values 1 to 3.
    timing[i].Flags = i % 4 == 0 ? GapFlags(GapReason::TooLate) : static_cast<uint32_t>(i % 4);
  }
  TakeInfo info = ExampleInfo();
  info.CaptureRate = 250.0;
  info.ClockOrigin = 12345.5;
  const std::string path = folder / "take.telvane";
  ASSERT_EQ(WriteTake(path, info, samples, timing).Error, "");

  Take take;
  const Result<TakeRead> read = ReadTake(path, take);
  ASSERT_TRUE(read.Ok) << read.Error;
  EXPECT_EQ(read.Value.Warning, "");
  EXPECT_EQ(take.Info.FormatVersion, kTakeFormatVersion);
  EXPECT_EQ(take.Info.CaptureRate, 250.0);
  EXPECT_EQ(take.Info.ClockOrigin, 12345.5);
  ASSERT_EQ(take.Timing.size(), timing.size());
  for (std::size_t i = 0; i < timing.size(); ++i) {
    // Compared as bytes because the timing fields hold NaN patterns.
    ASSERT_EQ(std::memcmp(&take.Timing[i], &timing[i], sizeof(SampleTiming)), 0) << i;
  }

  // "Every frame": no rate stored, and no timing read back, neither whole nor
  // row by row, whatever the rows' timing records hold.
  info.CaptureRate.reset();
  info.ClockOrigin.reset();
  ASSERT_EQ(WriteTake(folder / "frames.telvane", info, samples, timing).Error, "");
  ASSERT_TRUE(ReadTake(folder / "frames.telvane", take).Ok);
  EXPECT_FALSE(take.Info.CaptureRate);
  EXPECT_FALSE(take.Info.ClockOrigin);
  EXPECT_TRUE(take.Timing.empty());
  std::size_t scanned = 0;
  std::size_t timed = 0;
  TakeInfo scannedInfo;
  ASSERT_TRUE(ScanTake(folder / "frames.telvane", scannedInfo,
                       [&](std::span<const TrackingSample> piece,
                           std::span<const SampleTiming> pieceTiming) {
                         scanned += piece.size();
                         timed += pieceTiming.size();
                       })
                  .Ok);
  EXPECT_EQ(scanned, samples.size());
  // Timing records were written for these rows, yet the scan hands over none, since no rate is
  // stored.
  EXPECT_EQ(timed, 0u);
}

TEST(TakeFile, RefusesWhatItCannotReadWithOneMessage) {
  TempFolder folder("telvane-take");
  const std::string good = folder / "good.telvane";
  ASSERT_EQ(WriteTake(good, ExampleInfo(), AwkwardTake(600)).Error, "");
  // The good take's bytes are kept to build the truncated, scribbled, newer and short-count files.
  const std::string goodBytes = ReadFileBytes(good);

  struct Case {
    const char* Name;
    void (*Make)(const std::string& path, const std::string& goodBytes);
    const char* Expected;  // a part of the message
  };
  // Each expected message marks the file's path with %, replaced by the real path before
  // comparing.
  const Case cases[] = {
      {"missing.telvane", [](const std::string&, const std::string&) {},
       "Cannot open %: No such file or directory"},
      {"text.telvane",
       [](const std::string& p, const std::string&) { std::ofstream(p) << "time,x,y\n0,1,2\n"; },
       "% is not a Telvane recording"},
      // What a take is for its first moments, before SQLite wrote anything.
      {"empty.telvane", [](const std::string& p, const std::string&) { std::ofstream{p}; },
       "% is empty (a take being created holds nothing yet)"},
      {"foreign.telvane",
       [](const std::string& p, const std::string&) {
         // Sql on a path that does not exist yet creates a SQLite database holding only this
         // table.
         Sql(p, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('hello');");
       },
       "% is not a Telvane recording"},
      {"newer.telvane",
       [](const std::string& p, const std::string& bytes) {
         std::ofstream(p, std::ios::binary) << bytes;
         // The version is raised both in the database's user_version and in the metadata row.
         Sql(p,
             "PRAGMA user_version = 5; UPDATE metadata SET value = 5 WHERE key = "
             "'format_version';");
       },
       "% was recorded in format version 5, newer than this program reads (4)"},
      {"truncated.telvane",
       [](const std::string& p, const std::string& bytes) {
         // Only the first half of the good file's bytes is kept.
         std::ofstream(p, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
       },
       "% is a truncated recording"},
      {"scribbled.telvane",
       [](const std::string& p, const std::string& bytes) {
         // Overwrite the middle of the file (sample rows and b-tree pages).
         std::string damaged = bytes;
         // One byte in every 4096 is changed, starting at offset 4096, so the file's header in the
         // first bytes stays untouched and it still opens as a SQLite file.
         for (std::size_t i = 4096; i < damaged.size(); i += 4096) damaged[i] = '\x55';
         std::ofstream(p, std::ios::binary) << damaged;
       },
       "% is a damaged recording"},
      {"short-count.telvane",
       [](const std::string& p, const std::string& bytes) {
         std::ofstream(p, std::ios::binary) << bytes;
         // The metadata claims far more samples than the 600 written.
         Sql(p, "UPDATE metadata SET value = 100000000 WHERE key = 'sample_count';");
       },
       "% is a damaged recording (fewer samples than its metadata says)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder / c.Name;
    c.Make(path, goodBytes);
    Take take;
    // The take is filled first, so the test can check that a refused read leaves its samples as
    // they were, in count and in bytes.
    take.Samples = AwkwardTake(3);
    const std::vector<std::byte> before = Encoded(take.Samples[1]);
    const Result<TakeRead> read = ReadTake(path, take);
    EXPECT_FALSE(read.Ok);
    std::string expected = c.Expected;
    expected.replace(expected.find('%'), 1, path);
    EXPECT_EQ(read.Error.substr(0, expected.size()), expected) << read.Error;
    // Each refusal is a single line.
    EXPECT_EQ(read.Error.find('\n'), std::string::npos);
    ASSERT_EQ(take.Samples.size(), 3u);
    EXPECT_EQ(Encoded(take.Samples[1]), before);
  }
}

}  // namespace
}  // namespace telvane
