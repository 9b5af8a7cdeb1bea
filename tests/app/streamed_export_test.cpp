// "telvane export" of the CSV table reads the take a row at a time: the file
// is byte for byte the one the whole take in memory gives, over several
// batches, and the markers table follows it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/commands/export_command.h"
#include "export/csv_export.h"
#include "takes/take_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

TEST(StreamedExport, TheCsvTableOfATakeReadRowByRowIsTheWholeTakes) {
  TempFolder folder("telvane-streamed");
  const std::string take = folder / "take.telvane";
  std::vector<TrackingSample> samples(40000);  // more than two batches
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i].Time = static_cast<float>(i) / 1000.0f;
    samples[i].TrackerCount = static_cast<uint32_t>(i % 5);
    samples[i].TrackingState.HeadPose.ThePose.Position.y = 1.0f + static_cast<float>(i) * 1e-5f;
  }
  TakeInfo info;
  info.Markers = {{1.5, "one"}};
  ASSERT_EQ(WriteTake(take, info, samples).Error, "");
  ASSERT_TRUE(ExportCsv(samples, folder / "memory.csv").Ok);

  CommandLine command;
  command.Command = CommandKind::Export;
  command.TakePath = take;
  command.CsvPath = folder / "disk.csv";
  command.MarkersPath = folder / "markers.csv";
  std::FILE* results = std::tmpfile();
  ASSERT_EQ(ExportTake(command, stderr, false, results), 0);
  std::rewind(results);
  char text[512] = "";
  text[std::fread(text, 1, sizeof text - 1, results)] = '\0';
  std::fclose(results);
  EXPECT_EQ(std::string(text), "Exported 40000 samples to " + *command.CsvPath +
                                   "\nExported 1 marker to " + *command.MarkersPath + "\n");
  EXPECT_EQ(ReadFileBytes(folder / "disk.csv"), ReadFileBytes(folder / "memory.csv"));
  EXPECT_EQ(ReadFileBytes(folder / "markers.csv"), "time,name\n1.500000,\"one\"\n");
}

}  // namespace
}  // namespace telvane
