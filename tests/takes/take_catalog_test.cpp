/*
 * Tests the listing of a folder of takes and the naming and deleting of one take. The first test
 * writes two real takes among decoys (text under the take extension, a CSV file, a directory named
 * like a take) and checks which entries ListTakes keeps, their order and what it says of each. The
 * second names a take twice, reading it back and listing the folder after each name, then deletes
 * it together with a log file beside it. Both check error lines word for word, so a change to any
 * message has to change them too.
 */
#include "takes/take_catalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "takes/take_file.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

namespace fs = std::filesystem;

// Sample i is at step times i, so 10 samples by 0.1 end at 0.9, the duration expected for
// newer.telvane.
std::vector<TrackingSample> Samples(int count, float step) {
  std::vector<TrackingSample> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) samples[static_cast<std::size_t>(i)].Time = step * i;
  return samples;
}

// Only the fields the listing shows; the two takes below differ in CreatedUtc, and the later one
// is expected first.
TakeInfo Described(const char* created) {
  TakeInfo info;
  info.CreatedUtc = created;
  info.RuntimeLink = "virtual";
  info.RuntimeVersion = "1.26.0";
  return info;
}

TEST(TakeCatalog, ListsTheFolderNewestFirstAndSaysWhatCannotBeRead) {
  TempFolder folder("telvane-catalog");
  ASSERT_EQ(WriteTake(folder / "older.telvane", Described("2026-12-17T04:36:22Z"), Samples(3, 0.5f))
                .Error,
            "");
  ASSERT_EQ(
      WriteTake(folder / "newer.telvane", Described("2026-12-18T09:00:00Z"), Samples(10, 0.1f))
          .Error,
      "");
  // A file with the take extension but not a take; it is listed with a Problem line, not left out.
  std::ofstream(folder / "notes.telvane") << "not a take";
  std::ofstream(folder / "other.csv") << "time\n";
  // A directory whose name ends like a take; it is not among the three entries expected.
  fs::create_directory(folder / "folder.telvane");

  const std::vector<TakeEntry> takes = ListTakes(folder.Path.string());
  // Three entries: the two takes and notes.telvane; other.csv and folder.telvane are not listed.
  ASSERT_EQ(takes.size(), 3u);
  EXPECT_EQ(takes[0].FileName, "newer.telvane");
  EXPECT_EQ(takes[0].Samples, 10);
  EXPECT_FLOAT_EQ(static_cast<float>(takes[0].Duration), 0.9f);
  // Runtime joins RuntimeLink and RuntimeVersion with one space.
  EXPECT_EQ(takes[0].Runtime, "virtual 1.26.0");
  EXPECT_EQ(takes[0].Bytes, static_cast<int64_t>(fs::file_size(folder / "newer.telvane")));
  EXPECT_EQ(takes[1].FileName, "older.telvane");
  EXPECT_EQ(takes[1].CreatedUtc, "2026-12-17T04:36:22Z");
  // The unreadable file comes after both readable takes.
  EXPECT_EQ(takes[2].FileName, "notes.telvane");
  EXPECT_EQ(takes[2].Problem, (folder / "notes.telvane") + " is not a Telvane recording");
  for (const TakeEntry& take : takes)
    EXPECT_EQ(ShownTakeName(take), fs::path(take.FileName).stem());

  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(ListTakes(folder / "missing").empty());
}

// A name is kept in the take's metadata, which still passes its checksum;
// the samples stay as they were.
TEST(TakeCatalog, NamesATakeAndDeletesIt) {
  TempFolder folder("telvane-catalog");
  const std::string path = folder / "take.telvane";
  ASSERT_EQ(WriteTake(path, Described("2026-12-17T04:36:22Z"), Samples(300, 0.01f)).Error, "");
  Take before;
  ASSERT_TRUE(ReadTake(path, before).Ok);

  // The second name holds a comma, quotes and a slash; it is kept as text in the metadata, never
  // used as a path.
  for (const char* name : {"Walk to the door", "second name, \"quoted\" / slashed"}) {
    ASSERT_EQ(NameTake(path, name).Error, "");
    Take after;
    const Result<TakeRead> read = ReadTake(path, after);
    ASSERT_TRUE(read.Ok) << read.Error;
    EXPECT_EQ(read.Value.Warning, "");
    EXPECT_EQ(after.Info.Name, name);
    ASSERT_EQ(after.Samples.size(), before.Samples.size());
    // The last sample's time staying equal shows the rename rewrote the metadata without touching
    // the samples.
    EXPECT_EQ(after.Samples.back().Time, before.Samples.back().Time);
    const std::vector<TakeEntry> listed = ListTakes(folder.Path.string());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(ShownTakeName(listed[0]), name);
  }

  std::ofstream(folder / "text.telvane") << "plain text";
  EXPECT_EQ(NameTake(folder / "text.telvane", "x").Error,
            (folder / "text.telvane") + " is not a Telvane recording");
  // A missing file gets the same line as a file that is not a take.
  EXPECT_EQ(NameTake(folder / "missing.telvane", "x").Error,
            (folder / "missing.telvane") + " is not a Telvane recording");

  // An empty log beside the take; DeleteTake is expected to remove it with the take.
  std::ofstream(path + "-wal") << "";
  EXPECT_EQ(DeleteTake(path).Error, "");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(path + "-wal"));
  // A second delete fails, with the system's error text after the path.
  EXPECT_EQ(DeleteTake(path).Error, "cannot delete " + path + ": No such file or directory");
}

}  // namespace
}  // namespace telvane
