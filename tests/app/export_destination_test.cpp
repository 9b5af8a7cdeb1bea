// Export destinations beside a take being recorded: the take's log, the log's
// index and its journal are refused by name, by content and through links,
// new or existing, and nothing of the take changes.
#include "app/jobs/export_destination.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "takes/take_file.h"
#include "takes/take_writer.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

namespace fs = std::filesystem;

TEST(ExportDestination, RefusesEveryFileSqliteKeepsBesideATake) {
  TempFolder folder("telvane-destination");
  const std::string live = folder / "live.telvane";
  TakeWriterHandle writer =
      StartTakeWriter({{}, live}, TakeInfo{}, std::chrono::system_clock::now());
  for (int i = 0; i < 50; ++i) {
    TrackingSample sample{};
    sample.Time = static_cast<float>(i) / 100.0f;
    AppendToTake(*writer, sample);
  }
  // TakeStatus can lag behind AppendToTake, so this polls up to 500 times 10 ms (five seconds) for
  // all 50 samples.
  for (int wait = 0; wait < 500 && TakeStatus(*writer).Samples < 50; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(TakeStatus(*writer).Samples, 50);
  ASSERT_TRUE(fs::exists(live + "-wal") && fs::exists(live + "-shm"));

  const std::string finished = folder / "finished.telvane";
  ASSERT_EQ(WriteTake(finished, TakeInfo{}, std::vector<TrackingSample>(3)).Error, "");
  const std::string walLink = folder / "wal-link.csv";
  // A hard link shares the log's content under an unrelated name, so only a check by file
  // identity, not by name, can refuse it.
  fs::create_hard_link(live + "-wal", walLink);
  const std::string shmLink = folder / "shm-link.csv";
  // A symbolic link reaches the index only when it is followed.
  fs::create_symlink(live + "-shm", shmLink);
  const std::string plain = folder / "other-wal";
  std::ofstream(plain) << "time\n";
  // The log may grow while the test runs, so only this prefix is compared at the end, to show that
  // no check rewrote it.
  const std::string logBytes = ReadFileBytes(live + "-wal");

  const std::vector<TakeInUse> recording = {{live, "the take being recorded"}};
  const std::string companion =
      "it belongs to a Telvane recording (its log or journal), which an export never replaces";
  const std::string sqliteLog = "it is a database's log or journal, which an export never replaces";
  // The same two links get a message naming the take when it is listed in InUse, and the general
  // database message when it is not. A name ending in -wal is allowed when no file of its base
  // name exists, as with other-wal and nothing.telvane-wal.
  const struct {
    std::string Destination;
    std::vector<TakeInUse> InUse;
    std::string Expected;  // empty: allowed
  } cases[] = {
      {live + "-wal", {}, companion},
      {live + "-shm", recording, companion},
      {live + "-journal", {}, companion},  // a new file, that SQLite would take for a journal
      {finished + "-journal", {}, companion},
      {finished + "-wal", {}, companion},
      {walLink, recording, "it belongs to the take being recorded"},
      {shmLink, recording, "it belongs to the take being recorded"},
      {walLink, {}, sqliteLog},
      {shmLink, {}, sqliteLog},
      {plain, {}, ""},
      {folder / "nothing.telvane-wal", {}, ""},
      {folder / "new.csv", recording, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Destination);
    const Result<> allowed = CheckExportDestination(c.Destination, c.InUse);
    EXPECT_EQ(allowed.Error, c.Expected);
  }
  // Checking a new -journal destination must not create that file.
  EXPECT_FALSE(fs::exists(live + "-journal"));
  EXPECT_EQ(ReadFileBytes(live + "-wal").substr(0, logBytes.size()), logBytes);
}

}  // namespace
}  // namespace telvane
