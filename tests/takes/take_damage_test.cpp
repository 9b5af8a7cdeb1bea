// Takes from anywhere: crafted, damaged, cut short, left without their log
// or read-only. Each is refused with one line or read with its damage
// reported; the reader never changes the file or creates anything beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

#include "takes/record_codec.h"
#include "takes/take_checksum.h"
#include "takes/take_database.h"
#include "takes/take_file.h"
#include "takes/take_writer.h"
#include "tests/support/file_bytes.h"
#include "tests/support/take_fixture.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// With rows of 256 samples: rows hold 0 to 255, 256 to 511 and 512 to 599, the ranges the warnings
// below name.
constexpr int kGoodSamples = 600;  // three rows, the last one partly filled

// Time is i / 90, so a time in a warning traces back to a sample: 255 is at 2.83 s, 299 at 3.32 s,
// 511 at 5.68 s, 512 at 5.69 s. RemoteButtons holds i, so each sample read back tells which one it
// was.
TrackingSample TimedSample(int i) {
  TrackingSample sample{};
  sample.Time = static_cast<float>(i) / 90.0f;
  sample.RemoteButtons = static_cast<uint32_t>(i);
  sample.TrackerCount = 4;
  return sample;
}

std::vector<TrackingSample> TimedSamples(int count) {
  std::vector<TrackingSample> samples;
  for (int i = 0; i < count; ++i) samples.push_back(TimedSample(i));
  return samples;
}

// Truncates first, so the file holds exactly these bytes, an empty string giving an empty file.
void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void WriteGood(const std::string& path) {
  ASSERT_EQ(WriteTake(path, ExampleTakeInfo(), TimedSamples(kGoodSamples)).Error, "");
}

// Runs sql on the file with a plain connection. With stamp, the metadata's
// checksum is brought up to date, as a program changing it on purpose would.
void Sql(const std::string& path, const char* sql, bool stamp = false) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  if (stamp) {
    EXPECT_EQ(UpdateMetadataChecksum(db).Error, "");
  }
  sqlite3_close(db);
}

// Where the record of sample i starts in the file.
std::size_t RecordOffset(const std::string& bytes, int i) {
  std::vector<std::byte> record(SampleRecordSize());
  EncodeSample(TimedSample(i), record.data());
  const std::string needle(reinterpret_cast<const char*>(record.data()), 16);
  return bytes.find(needle);
}

void FlipByte(const std::string& path, std::size_t offset) {
  std::string bytes = ReadFileBytes(path);
  ASSERT_LT(offset, bytes.size());
  // XOR with a nonzero byte always changes the byte.
  bytes[offset] = static_cast<char>(bytes[offset] ^ 0x5a);
  Put(path, bytes);
}

// A take that is still being recorded: its samples so far are committed to
// the write-ahead log. When checkpointAt is set, the first checkpointAt
// samples are moved into the file first. The file and its log (withLog) are
// copied to path while the recording goes on.
void CopyUnfinished(const std::string& path, int samples, int checkpointAt, bool withLog) {
  // The live take is written in its own temporary folder, so its log and other side files never
  // reach the case's folder; only copies do.
  TempFolder recording("telvane-recording");
  const std::string live = recording / "live.telvane";
  TakeWriterHandle writer =
      StartTakeWriter({{}, live}, ExampleTakeInfo(), std::chrono::system_clock::now());
  // Appends samples and then polls ReadTake, up to 200 times at 20 ms, until the reader sees all
  // of them, so they are known to be committed before anything is copied.
  const auto commitUpTo = [&](int from, int to) {
    for (int i = from; i < to; ++i) AppendToTake(*writer, TimedSample(i));
    Take take;
    for (int attempt = 0; attempt < 200 && take.Samples.size() < static_cast<std::size_t>(to);
         ++attempt) {
      std::this_thread::sleep_for(20ms);
      (void)ReadTake(live, take);
    }
    ASSERT_EQ(take.Samples.size(), static_cast<std::size_t>(to));
  };
  if (checkpointAt > 0) {
    commitUpTo(0, checkpointAt);
    // A passive checkpoint moves the committed log frames into the file, so those samples survive
    // without the log: in the log-missing case 300 of the 400 are checkpointed and 300 are read.
    Sql(live, "PRAGMA wal_checkpoint(PASSIVE);");
  }
  commitUpTo(checkpointAt, samples);
  fs::copy_file(live, path);
  // Without withLog only the main file is copied, as if the log were lost.
  if (withLog) fs::copy_file(live + "-wal", path + "-wal");
}

// A finished take as the first format left it: no checksums, no timing, no
// markers, and the file still in write-ahead-log mode.
void WriteVersion1(const std::string& path) {
  WriteGood(path);
  // Dropping the columns and tables later formats added, removing three metadata keys and setting
  // the version back to 1, then switching to write-ahead-log mode; not stamped, since that format
  // has no metadata checksum.
  Sql(path,
      "DROP TABLE markers; DROP TABLE devices; DROP TABLE device_samples; "
      "ALTER TABLE samples DROP COLUMN checksum; ALTER TABLE samples DROP COLUMN timing; "
      "DELETE FROM metadata WHERE key IN ('metadata_checksum', 'capture_rate', "
      "'clock_origin'); UPDATE metadata SET value = 1 WHERE key = 'format_version'; PRAGMA "
      "user_version = 1; PRAGMA journal_mode = WAL;");
}

// A take as format version 3 wrote it: no tables of devices.
void WriteVersion3(const std::string& path) {
  WriteGood(path);
  // Stamped because the version was changed on purpose and the checksum must still agree with the
  // metadata.
  Sql(path,
      "DROP TABLE devices; DROP TABLE device_samples; UPDATE metadata SET value = 3 WHERE key = "
      "'format_version'; PRAGMA user_version = 3;",
      true);
}

// Every file of the folder with its bytes (of a sparse file, its size and
// first bytes; of a FIFO, nothing).
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // Every entry gets a key, even one that is not a regular file, so a FIFO or directory
    // appearing or going away is still seen.
    std::string& text = contents[entry.path().string()];
    if (!entry.is_regular_file()) continue;
    // Files over 64 MiB (the sparse 4 GiB cases) keep only their first 1 MiB and their size, so a
    // change in size or beginning is still seen without reading gigabytes.
    if (entry.file_size() < (std::uintmax_t{64} << 20)) {
      text = ReadFileBytes(entry.path().string());
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      text.resize(1 << 20);
      in.read(text.data(), static_cast<std::streamsize>(text.size()));
      text += std::to_string(entry.file_size());
    }
  }
  return contents;
}

// One crafted take: Make builds it at the path, then the reader must either refuse it with Error
// or read Samples with Warning.
struct Case {
  const char* Name;
  std::function<void(const std::string& path)> Make;
  // Refused: the start of the line ("%" stands for the path). Read: empty.
  const char* Error;
  int Samples;          // when read
  const char* Warning;  // a part of the warning when read ("" for none)
};

TEST(TakeDamage, EachTakeIsRefusedInOneLineOrReadWithItsDamageSaid) {
  TempFolder folder("telvane-damage");
  // The copies of takes with a log go to a temporary folder of the test's.
  const std::string temporary = folder / "tmp";
  fs::create_directory(temporary);
  const char* oldTemporary = std::getenv("TMPDIR");
  const std::string savedTemporary = oldTemporary != nullptr ? oldTemporary : "";
  setenv("TMPDIR", temporary.c_str(), 1);

  // The refusal for a file with the right application id and version whose schema holds objects a
  // take does not have.
  const char* const otherTables = "% is not a Telvane recording (it holds other tables";
  const Case cases[] = {
      {"good", WriteGood, nullptr, kGoodSamples, ""},
      {"missing", [](const std::string&) {}, "Cannot open %: No such file or directory", 0, ""},
      {"new\nline\x1b[31m", [](const std::string& p) { Put(p, "time,x\n0,1\n"); },
       "% is not a Telvane recording", 0, ""},
      {"empty", [](const std::string& p) { Put(p, ""); },
       "% is empty (a take being created holds nothing yet)", 0, ""},
      {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "% is not a Telvane recording", 0, ""},
      {"folder.telvane", [](const std::string& p) { fs::create_directory(p); },
       "% is a directory, not a take file", 0, ""},
      {"foreign", [](const std::string& p) { Sql(p, "CREATE TABLE notes(text TEXT);"); },
       "% is not a Telvane recording", 0, ""},
      {"recursive-view-as-metadata",
       [](const std::string& p) {
         // A metadata view that recurses without end; reading it row by row would never finish,
         // and the case expects a refusal line instead.
         Sql(p,
             "PRAGMA application_id = 1414941774; PRAGMA user_version = 2; CREATE VIEW metadata "
             "AS WITH RECURSIVE r(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM r) SELECT 'k' || i "
             "AS key, 1 AS value FROM r; CREATE TABLE samples(x);");
       },
       otherTables, 0, ""},
      {"recursive-view-unversioned",
       [](const std::string& p) {
         // The same view without user_version reads as format version 0, refused as damaged.
         Sql(p,
             "PRAGMA application_id = 1414941774; CREATE VIEW metadata AS WITH RECURSIVE r(i) AS "
             "(SELECT 0 UNION ALL SELECT i + 1 FROM r) SELECT 'k' || i AS key, 1 AS value FROM "
             "r; CREATE TABLE samples(x);");
       },
       "% is a damaged recording (format version 0)", 0, ""},
      {"recursive-view-as-samples",
       [](const std::string& p) {
         WriteGood(p);
         // The samples table replaced by an endless view of zero blobs, refused like other foreign
         // schema objects.
         Sql(p,
             "DROP TABLE samples; CREATE VIEW samples AS WITH RECURSIVE r(i) AS (SELECT 0 UNION "
             "ALL SELECT i + 1 FROM r) SELECT i AS chunk, i * 256 AS first_sample, 256 AS "
             "sample_count, zeroblob(182272) AS records, 0 AS checksum FROM r;");
       },
       otherTables, 0, ""},
      {"extra-trigger",
       [](const std::string& p) {
         WriteGood(p);
         // A single extra trigger is enough for the file to be refused.
         Sql(p, "CREATE TRIGGER t AFTER INSERT ON metadata BEGIN SELECT 1; END;");
       },
       otherTables, 0, ""},
      {"extra-index",
       [](const std::string& p) {
         WriteGood(p);
         Sql(p, "CREATE INDEX i ON samples(first_sample);");
       },
       otherTables, 0, ""},
      {"newer",
       [](const std::string& p) {
         WriteGood(p);
         // A version above the one the reader knows is refused with the versions in the line and
         // no attempt to read.
         Sql(p, "PRAGMA user_version = 5;");
       },
       "% was recorded in format version 5, newer than this program reads (4); open it with a "
       "newer Telvane",
       0, ""},
      {"huge-count-sparse",
       [](const std::string& p) {
         WriteGood(p);
         // The huge count is stamped, so the metadata checksum agrees; the file is then grown to a
         // sparse 4 GiB. The refusal has to come from the count outrunning the samples present,
         // not from any checksum.
         Sql(p, "UPDATE metadata SET value = 1000000000000000 WHERE key = 'sample_count';", true);
         ASSERT_EQ(truncate(p.c_str(), off_t{4} << 30), 0);
       },
       "% is a damaged recording (fewer samples than its metadata says)", 0, ""},
      {"metadata-changed",
       [](const std::string& p) {
         WriteGood(p);
         // Not stamped: the stored checksum no longer agrees with the metadata.
         Sql(p, "UPDATE metadata SET value = 'other' WHERE key = 'runtime_link';");
       },
       "% is a damaged recording (its metadata does not match its checksum)", 0, ""},
      {"metadata-byte-flipped",
       [](const std::string& p) {
         WriteGood(p);
         // The offset plus 3 lands inside the runtime version text stored in the metadata.
         FlipByte(p, ReadFileBytes(p).find("runtime-1.26.0") + 3);
       },
       "% is a damaged recording (its metadata does not match its checksum)", 0, ""},
      {"truncated-by-half",
       [](const std::string& p) {
         WriteGood(p);
         // Half the file is gone, so whole pages are missing.
         Put(p, ReadFileBytes(p).substr(0, ReadFileBytes(p).size() / 2));
       },
       "% is a truncated recording", 0, ""},
      {"truncated-by-less-than-a-page",
       [](const std::string& p) {
         WriteGood(p);
         // Cutting 100 bytes leaves a last page that is not whole, still refused as truncated.
         Put(p, ReadFileBytes(p).substr(0, ReadFileBytes(p).size() - 100));
       },
       "% is a truncated recording", 0, ""},
      {"nan-time",
       [](const std::string& p) {
         std::vector<TrackingSample> samples = TimedSamples(300);
         // A quiet NaN written as is; the take still reads, and the check below expects those
         // exact bits back.
         samples.back().Time = std::bit_cast<float>(0x7fc00000u);
         ASSERT_EQ(WriteTake(p, ExampleTakeInfo(), samples).Error, "");
       },
       nullptr, 300, ""},
      {"flipped-byte-in-a-row",
       [](const std::string& p) {
         WriteGood(p);
         // Flips a byte inside sample 300, in the row of 256 to 511: 344 samples are kept, and the
         // warning spans 255 / 90 = 2.83 s to 512 / 90 = 5.69 s, the kept samples on either side.
         FlipByte(p, RecordOffset(ReadFileBytes(p), 300) + 40);
       },
       nullptr, kGoodSamples - 256,
       "samples 256 to 511 (from 2.83 s to 5.69 s) are damaged and left out"},
      {"flipped-byte-in-the-last-row",
       [](const std::string& p) {
         WriteGood(p);
         // Sample 599 sits in the last row, 512 to 599, so 512 are kept and the warning runs from
         // 511 / 90 = 5.68 s to the end.
         FlipByte(p, RecordOffset(ReadFileBytes(p), 599) + 100);
       },
       nullptr, 512, "samples 512 to 599 (from 5.68 s to the end) are damaged and left out"},
      {"version-1", WriteVersion1, nullptr, kGoodSamples, ""},
      {"version-3", WriteVersion3, nullptr, kGoodSamples, ""},
      {"unfinished-with-its-log", [](const std::string& p) { CopyUnfinished(p, 300, 0, true); },
       nullptr, 300, ""},
      {"log-padded-to-4-gib",
       [](const std::string& p) {
         CopyUnfinished(p, 300, 0, true);
         // A log grown to a sparse 4 GiB still reads its 300 samples without a warning.
         ASSERT_EQ(truncate((p + "-wal").c_str(), off_t{4} << 30), 0);
       },
       nullptr, 300, ""},
      {"log-missing", [](const std::string& p) { CopyUnfinished(p, 400, 300, false); }, nullptr,
       300, "its write-ahead log is missing: what was recorded after 3.32 s may be lost"},
      {"log-missing-before-any-checkpoint",
       [](const std::string& p) { CopyUnfinished(p, 300, 0, false); }, nullptr, 0,
       "it holds no samples: its recording ended before the first save, or its write-ahead log "
       "is missing"},
      {"log-damaged",
       [](const std::string& p) {
         CopyUnfinished(p, 300, 0, true);
         // 32 bytes of log header and a 24-byte frame header put the flip 100 bytes into the first
         // frame's page; nothing after it is kept, hence 0 samples and 0.00 s.
         FlipByte(p + "-wal", 32 + 24 + 100);  // in the first frame, more follow
       },
       nullptr, 0, "its write-ahead log is damaged: what was recorded after 0.00 s may be lost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets its own folder, so the before-and-after comparison sees only that case's
    // files.
    const fs::path caseFolder = folder.Path / (std::string("case-") + std::to_string(&c - cases));
    fs::create_directory(caseFolder);
    const std::string path = (caseFolder / c.Name).string() + ".telvane";
    c.Make(path);
    const std::map<std::string, std::string> before = Contents(caseFolder);

    Take take;
    // Prefilled with three samples, so a refused read can be seen to leave the caller's take as it
    // was.
    take.Samples = TimedSamples(3);
    const Result<TakeRead> read = ReadTake(path, take);

    if (c.Error != nullptr) {
      EXPECT_FALSE(read.Ok);
      std::string expected = c.Error;
      // The expected line uses Printable(path): the case named with a newline and an escape
      // sequence checks that such bytes never reach the line as they are.
      expected.replace(expected.find('%'), 1, Printable(path));
      EXPECT_EQ(read.Error.substr(0, expected.size()), expected) << read.Error;
      EXPECT_EQ(take.Samples.size(), 3u);
    } else {
      ASSERT_TRUE(read.Ok) << read.Error;
      EXPECT_EQ(take.Samples.size(), static_cast<std::size_t>(c.Samples));
      // SampleCount in the metadata read back must match what was kept, not what the file claimed.
      EXPECT_EQ(take.Info.SampleCount, c.Samples);
      if (c.Warning[0] == '\0') {
        EXPECT_EQ(read.Value.Warning, "");
      } else {
        EXPECT_EQ(read.Value.Warning, c.Warning);
      }
      // What is kept is kept exactly, the crafted NaN time too.
      for (std::size_t i = 0; i < take.Samples.size(); ++i) {
        // The sample's own number, from RemoteButtons, ties each kept sample to the one written.
        const int number = static_cast<int>(take.Samples[i].RemoteButtons);
        const bool crafted = std::strcmp(c.Name, "nan-time") == 0 && number == 299;
        const uint32_t bits = std::bit_cast<uint32_t>(take.Samples[i].Time);
        // Bit comparison, since a NaN never compares equal as a float.
        EXPECT_EQ(bits, crafted ? 0x7fc00000u : std::bit_cast<uint32_t>(TimedSample(number).Time));
        if (i > 0) {
          // Numbers strictly rising shows no sample is repeated or out of order, and that left-out
          // rows are skipped whole.
          EXPECT_GT(number, static_cast<int>(take.Samples[i - 1].RemoteButtons));
        }
      }
    }
    // Every byte of the error and the warning is printable ASCII, so each stays one line.
    for (const std::string* line : {&read.Error, &read.Value.Warning}) {
      for (const char byte : *line) {
        EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << *line;
      }
    }
    // Nothing changed, nothing created or removed.
    EXPECT_TRUE(Contents(caseFolder) == before);
    // The temporary folder set above must still be empty after every case.
    EXPECT_TRUE(fs::is_empty(temporary));
  }
  // Puts TMPDIR back as it was, unset if it had not been set.
  if (oldTemporary != nullptr) {
    setenv("TMPDIR", savedTemporary.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

// A finished take is one file in rollback-journal mode: it opens from a
// read-only folder (read-only media, another user's folder), and reading it
// leaves nothing beside it.
TEST(TakeDamage, AFinishedTakeOpensReadOnlyAndLeavesNothingBesideIt) {
  TempFolder folder("telvane-damage");
  const fs::path shelf = folder.Path / "shelf";
  fs::create_directory(shelf);
  const std::string path = (shelf / "take.telvane").string();
  // Written through the real writer and finished, so the file is in the state a finished recording
  // leaves.
  TakeWriterHandle writer =
      StartTakeWriter({{}, path}, ExampleTakeInfo(), std::chrono::system_clock::now());
  for (int i = 0; i < 300; ++i) AppendToTake(*writer, TimedSample(i));
  FinishTake(*writer);
  WaitForTake(*writer);
  ASSERT_EQ(TakeStatus(*writer).State, TakeWriterState::Saved) << TakeStatus(*writer).Reason;
  const std::string bytes = ReadFileBytes(path);
  // Bytes 18 and 19 of an SQLite header are the write and read format versions; 1 means rollback
  // journal, 2 would mean write-ahead log.
  EXPECT_EQ(bytes[18], 1);  // rollback journal, not write-ahead log
  EXPECT_EQ(bytes[19], 1);

  // With the file and its folder read-only, nothing could be created beside the file; the read
  // must still succeed.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(chmod(shelf.c_str(), 0555), 0);
  Take take;
  const Result<TakeRead> read = ReadTake(path, take);
  EXPECT_TRUE(read.Ok) << read.Error;
  EXPECT_EQ(read.Value.Warning, "");
  EXPECT_EQ(take.Samples.size(), 300u);
  // Only the take itself is in the folder: no journal, log or shared-memory file was left.
  EXPECT_EQ(std::distance(fs::directory_iterator(shelf), fs::directory_iterator{}), 1);
  EXPECT_EQ(ReadFileBytes(path), bytes);
  // Write permission is given back so the temporary folder can be removed.
  chmod(shelf.c_str(), 0755);
}

// Takes are told by content, not by extension: a take named .csv passes, while text, an empty
// file, a foreign database and a missing path do not.
TEST(TakeDamage, TellsTakesFromOtherFilesByTheirContent) {
  TempFolder folder("telvane-damage");
  WriteGood(folder / "take.csv");
  Put(folder / "text.telvane", "time,x\n");
  Put(folder / "empty.telvane", "");
  Sql(folder / "foreign.db", "CREATE TABLE t(x);");
  EXPECT_TRUE(LooksLikeTake(folder / "take.csv"));
  for (const char* other : {"text.telvane", "empty.telvane", "foreign.db", "missing"}) {
    EXPECT_FALSE(LooksLikeTake(folder / other)) << other;
  }
  // A take being recorded may have nothing in its file yet but its log.
  Put(folder / "empty.telvane-wal", "");
  // An empty file with a log beside it counts as a take, the state of a take whose samples are
  // still all in its log.
  EXPECT_TRUE(LooksLikeTake(folder / "empty.telvane"));
}

}  // namespace
}  // namespace telvane
