// Markers in a take: written with the take or while it is recorded, read back
// byte for byte, and read as untrusted input: rows that do not add up are
// left out and said, a take without the table has none.
#include "takes/take_markers.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "capture/recorder.h"
#include "takes/take_checksum.h"
#include "takes/take_file.h"
#include "takes/take_keeper.h"
#include "takes/take_writer.h"
#include "tests/support/take_fixture.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

// Names a reader must keep exactly as they were written, whatever their bytes.
const std::vector<TakeMarker> kAwkwardMarkers = {
    {0.5, "Marker 1"},
    {1.25, ""},
    {0.75, std::string("line\nbreak\ttab\x1b[31m\0nul", 22)},
    {2.0, "\xff\xfe not UTF-8 \xc3"},
    {3.0, "caf\xc3\xa9 \xe2\x80\x94 \"quoted\", comma"},
    {4.0, std::string(kMaxMarkerNameBytes, 'x')},
};

// Runs the given statements on a written take with sqlite3_exec, which executes each statement of
// a semicolon-separated list in turn, so a case can change the file from outside the program.
void Sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The names include an embedded NUL (hence the explicit length 22), bytes that are not UTF-8,
// control and escape characters, and a name of exactly kMaxMarkerNameBytes, the largest allowed.
// The times are out of order, so equality shows the reader keeps the written order without
// sorting.
TEST(TakeMarkers, AreReadBackExactlyAsWritten) {
  TempFolder folder("telvane-markers");
  const std::string path = folder / "take.telvane";
  TakeInfo info = ExampleTakeInfo();
  info.Markers = kAwkwardMarkers;
  ASSERT_EQ(WriteTake(path, info, EvenlyTimedSamples(300, 90.0f)).Error, "");
  Take take;
  const Result<TakeRead> read = ReadTake(path, take);
  ASSERT_TRUE(read.Ok) << read.Error;
  EXPECT_EQ(read.Value.Warning, "");
  EXPECT_EQ(take.Info.Markers, kAwkwardMarkers);
}

TEST(TakeMarkers, RowsThatDoNotAddUpAreLeftOutAndSaid) {
  TempFolder folder("telvane-markers");
  // One byte over the limit, with a checksum computed for exactly this row, so its length is the
  // only thing wrong with it.
  const std::string longName(kMaxMarkerNameBytes + 1, 'y');
  const std::string longChecksum = std::to_string(
      MarkerChecksum(0, 9.0, std::as_bytes(std::span(longName.data(), longName.size()))));
  struct Case {
    const char* Name;
    std::string Sql;  // run on a take holding the first three of kAwkwardMarkers
    std::vector<TakeMarker> Kept;
    const char* Warning;
  };
  // Each case starts from a fresh take holding these three markers, numbered 0 to 2 in the marker
  // column the SQL addresses.
  const std::vector<TakeMarker> three(kAwkwardMarkers.begin(), kAwkwardMarkers.begin() + 3);
  // Renumbering loses all three rows, so a row's marker number is checked along with its contents.
  // The last case implies a cap of 10000: 10003 rows are added with checksum 0, making 10006 in
  // all. Of the first 10000 read, 3 are the originals and 9997 are damaged; the 6 past the cap are
  // dropped without being counted as damaged.
  const Case cases[] = {
      {"untouched", "", three, ""},
      {"no markers table (takes written before markers)", "DROP TABLE markers;", {}, ""},
      {"empty table", "DELETE FROM markers;", {}, ""},
      {"renamed behind the checksum",
       "UPDATE markers SET name = 'other' WHERE marker = 1;",
       {three[0], three[2]},
       "1 marker is damaged and left out"},
      {"moved in time behind the checksum",
       "UPDATE markers SET time = 7.0 WHERE marker = 0;",
       {three[1], three[2]},
       "1 marker is damaged and left out"},
      {"renumbered",
       "UPDATE markers SET marker = marker + 10;",
       {},
       "3 markers are damaged and left out"},
      {"time as text",
       "UPDATE markers SET time = 'soon' WHERE marker = 2;",
       {three[0], three[1]},
       "1 marker is damaged and left out"},
      {"name as a blob",
       "UPDATE markers SET name = CAST(name AS BLOB) WHERE marker = 0;",
       {three[1], three[2]},
       "1 marker is damaged and left out"},
      {"checksum as text",
       "UPDATE markers SET checksum = 'x' WHERE marker = 0;",
       {three[1], three[2]},
       "1 marker is damaged and left out"},
      {"a name longer than a marker may have, checksum and all",
       "DELETE FROM markers; INSERT INTO markers VALUES (0, 9.0, '" + longName + "', " +
           longChecksum + ");",
       {},
       "1 marker is damaged and left out"},
      {"more rows than a take may hold",
       "WITH RECURSIVE r(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM r WHERE i < " +
           std::to_string(kMaxTakeMarkers + 5) +
           ") INSERT INTO markers SELECT i, 1.0, 'm', 0 FROM r;",
       three, "9997 markers are damaged and left out; markers after the first 10000 are left out"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets its own file, so one case's tampering never reaches the next.
    const std::string path = folder / ("take" + std::to_string(n++) + ".telvane").c_str();
    TakeInfo info = ExampleTakeInfo();
    info.Markers = three;
    ASSERT_EQ(WriteTake(path, info, EvenlyTimedSamples(10, 90.0f)).Error, "");
    if (!c.Sql.empty()) Sql(path, c.Sql);
    Take take;
    const Result<TakeRead> read = ReadTake(path, take);
    // Damaged or missing markers never fail the read, and every sample still comes back.
    ASSERT_TRUE(read.Ok) << read.Error;
    EXPECT_EQ(read.Value.Warning, c.Warning);
    EXPECT_EQ(take.Info.Markers, c.Kept);
    EXPECT_EQ(take.Samples.size(), 10u);
  }
}

// Damaged rows are only left out, but a table of another shape, a markers table in a format-2
// take, or one carrying an index makes the whole take unreadable.
TEST(TakeMarkers, AMarkersTableIsAcceptedOnlyAsThisProgramMakesIt) {
  TempFolder folder("telvane-markers");
  struct Case {
    const char* Name;
    const char* Sql;
  };
  // The format-2 case removes the timing column and two metadata keys and sets both version
  // numbers to 2, so the file passes as format 2 apart from its markers table.
  const Case cases[] = {
      {"another shape", "DROP TABLE markers; CREATE TABLE markers(time REAL, name TEXT);"},
      {"in a take of format version 2, which had none",
       "ALTER TABLE samples DROP COLUMN timing; DELETE FROM metadata WHERE key IN "
       "('capture_rate', 'clock_origin'); UPDATE metadata SET value = 2 WHERE key = "
       "'format_version'; PRAGMA user_version = 2;"},
      {"with an index", "CREATE INDEX i ON markers(time);"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder / ("take" + std::to_string(n++) + ".telvane").c_str();
    TakeInfo info = ExampleTakeInfo();
    info.Markers = {{0.5, "Marker 1"}};
    ASSERT_EQ(WriteTake(path, info, EvenlyTimedSamples(10, 90.0f)).Error, "");
    Sql(path, c.Sql);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The metadata checksum is recomputed after the edits, so the table check is what is left to
    // refuse the read.
    EXPECT_EQ(UpdateMetadataChecksum(db).Error, "");
    sqlite3_close(db);
    Take take;
    const Result<TakeRead> read = ReadTake(path, take);
    EXPECT_FALSE(read.Ok);
    EXPECT_NE(read.Error.find("holds other tables than a take's"), std::string::npos) << read.Error;
  }
}

// SetTakeMarkers replaces the whole list each time. Sleeping two commit intervals lets a commit
// fall between the second and third lists, so the file must end with the last list.
TEST(TakeMarkers, TheWriterKeepsTheLatestMarkersOfTheRecording) {
  TempFolder folder("telvane-markers");
  const std::string path = folder / "take.telvane";
  TakeWriterHandle writer =
      StartTakeWriter({{}, path}, ExampleTakeInfo(), std::chrono::system_clock::now());
  for (const TrackingSample& sample : EvenlyTimedSamples(100, 90.0f)) AppendToTake(*writer, sample);
  SetTakeMarkers(*writer, {{0.5, "Marker 1"}});
  // Renamed and another dropped before the next commit, or after it.
  SetTakeMarkers(*writer, {{0.5, "start"}, {0.9, "Marker 2"}});
  std::this_thread::sleep_for(kTakeCommitInterval * 2);
  SetTakeMarkers(*writer, {{0.5, "start"}, {0.9, "turn"}});
  FinishTake(*writer);
  WaitForTake(*writer);
  ASSERT_EQ(TakeStatus(*writer).State, TakeWriterState::Saved) << TakeStatus(*writer).Reason;
  Take take;
  ASSERT_TRUE(ReadTake(path, take).Ok);
  EXPECT_EQ(take.Info.Markers, (std::vector<TakeMarker>{{0.5, "start"}, {0.9, "turn"}}));
  EXPECT_EQ(take.Samples.size(), 100u);
}

// KeepTake passes the current list after every sample. The marker added at sample 5 and renamed at
// sample 12 must end up as one renamed marker.
TEST(TakeMarkers, TheKeeperHandsOnMarkersOfTheTakeBeingRecordedOnly) {
  TempFolder folder("telvane-markers");
  TakeKeeper keeper;
  keeper.Folder = folder.Path.string();
  keeper.Describe = ExampleTakeInfo();
  RecordingStart start;
  start.Number = 1;
  RecordingSink sink = (*TakeSinks(keeper))(start);
  std::vector<TakeMarker> markers;
  const std::vector<TrackingSample> samples = EvenlyTimedSamples(20, 90.0f);
  for (int i = 0; i < 20; ++i) {
    sink.Append(samples[static_cast<std::size_t>(i)], SampleTiming{}, DeviceTrack{});
    if (i == 5) markers.push_back({0.05, "Marker 1"});
    if (i == 12) markers[0].Name = "renamed";
    KeepTake(keeper, 1, true, markers);
  }
  sink.Finish();
  // After the take ended nothing more reaches it.
  markers.push_back({0.2, "too late"});
  // After the sink finished, passing false marks the take as no longer recording, and the late
  // marker must not reach the file.
  KeepTake(keeper, 1, false, markers);
  FinishAllTakes(keeper);
  // StatusLine begins with "Saved as ", which is nine characters, so substr(9) is the saved path.
  ASSERT_EQ(keeper.StatusLine.rfind("Saved as ", 0), 0u) << keeper.StatusLine;
  Take take;
  ASSERT_TRUE(ReadTake(keeper.StatusLine.substr(9), take).Ok);
  EXPECT_EQ(take.Info.Markers, (std::vector<TakeMarker>{{0.05, "renamed"}}));
}

}  // namespace
}  // namespace telvane
