// Reading a take a row at a time: every row in any order gives what reading
// the whole take gives, the time index finds the row of any time, and a
// take that changes underneath is said in one line.
#include "takes/take_reader.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/takes/format4_take.h"

namespace telvane {
namespace {

void ExpectRowsAsTheWholeTake(const std::string& path) {
  Take whole;
  ASSERT_TRUE(ReadTake(path, whole).Ok);
  Result<OpenedTake> opened = OpenTakeReader(path);
  ASSERT_TRUE(opened.Ok) << opened.Error;
  TakeReader& reader = *opened.Value.Reader;
  EXPECT_EQ(TakeReaderInfo(reader).SampleCount, whole.Info.SampleCount);
  EXPECT_EQ(TakeReaderDevices(reader).size(), whole.Devices.Devices.size());
  const auto index = TakeReaderIndex(reader);
  ASSERT_EQ(index.size(), 2u);
  TakeChunk chunk;
  for (const std::size_t row : {std::size_t{1}, std::size_t{0}}) {  // out of order
    ASSERT_TRUE(ReadTakeChunk(reader, row, chunk).Ok);
    const auto first = static_cast<std::size_t>(index[row].FirstSample);
    ASSERT_EQ(chunk.Samples.size(), static_cast<std::size_t>(index[row].SampleCount));
    EXPECT_EQ(std::memcmp(chunk.Samples.data(), whole.Samples.data() + first,
                          chunk.Samples.size() * sizeof(TrackingSample)),
              0);
    ASSERT_EQ(chunk.Timing.size(), chunk.Samples.size());
    EXPECT_EQ(chunk.Timing.back().RuntimeTime,
              whole.Timing[first + chunk.Samples.size() - 1].RuntimeTime);
    ASSERT_EQ(FrameCount(chunk.Devices), chunk.Samples.size());
    for (std::size_t i = 0; i < chunk.Samples.size(); ++i) {
      EXPECT_EQ(FrameStates(chunk.Devices, i).size(), FrameStates(whole.Devices, first + i).size());
    }
  }
  EXPECT_EQ(index[0].FirstTime, 0.0f);
  EXPECT_EQ(index[1].FirstSample, 256);
  // Times before, inside and after the take.
  EXPECT_EQ(ChunkAtTime(reader, -1.0), 0u);
  EXPECT_EQ(ChunkAtTime(reader, 2.55), 0u);
  EXPECT_EQ(ChunkAtTime(reader, 2.56), 1u);
  EXPECT_EQ(ChunkAtTime(reader, 100.0), 1u);
}

TEST(TakeReader, RowsReadAsTheWholeTakeInEitherFormat) {
  ExpectRowsAsTheWholeTake(TELVANE_FIXTURES_DIR "/format-4.telvane");
  TempFolder folder("telvane-reader");
  const std::string path = folder / "take.telvane";
  TakeInfo info = Format4Info();
  info.FormatVersion = kTakeFormatVersion;
  ASSERT_EQ(WriteTake(path, info, Format4Samples(), Format4Timing(), Format4Devices()).Error, "");
  ExpectRowsAsTheWholeTake(path);
}

TEST(TakeReader, ATakeCutShortOrDeletedWhileOpenIsOneLineNeverACrash) {
  TempFolder folder("telvane-reader");
  const std::string path = folder / "take.telvane";
  TakeInfo info = Format4Info();
  info.FormatVersion = kTakeFormatVersion;
  ASSERT_EQ(WriteTake(path, info, Format4Samples(), Format4Timing(), Format4Devices()).Error, "");
  Result<OpenedTake> opened = OpenTakeReader(path);
  ASSERT_TRUE(opened.Ok);
  std::filesystem::resize_file(path, 4096);
  std::filesystem::remove(path);
  TakeChunk chunk;
  for (std::size_t row = 0; row < 2; ++row) {
    // Rows still in the cache read as they were; any other says why.
    const Result<> read = ReadTakeChunk(*opened.Value.Reader, row, chunk);
    if (read.Ok) {
      EXPECT_EQ(chunk.Samples.size(), row == 0 ? 256u : 44u);
    } else {
      EXPECT_NE(read.Error.find(path), std::string::npos) << read.Error;
      EXPECT_EQ(read.Error.find('\n'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace telvane
