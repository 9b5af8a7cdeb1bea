// "telvane export --table / --mcap": the export rules every export follows,
// and the line that says when the main CSV repeats times.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/export_command.h"
#include "takes/take_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

namespace fs = std::filesystem;

// What one ExportTake call returned and wrote: its exit status, its error stream and its results
// stream.
struct ExportRun {
  int Status;
  std::string Errors, Results;
};

// Both streams go to temporary files that are read back from the start after the call; at most
// 8192 bytes of each are kept.
ExportRun RunExport(const CommandLine& command) {
  std::FILE* errors = std::tmpfile();
  std::FILE* results = std::tmpfile();
  const int status = ExportTake(command, errors, false, results);
  const auto text = [](std::FILE* file) {
    std::rewind(file);
    std::string read(8192, '\0');
    read.resize(std::fread(read.data(), 1, read.size(), file));
    std::fclose(file);
    return read;
  };
  return {status, text(errors), text(results)};
}

TEST(TableAndMcapExport, FollowTheRulesOfEveryExport) {
  TempFolder folder("telvane-table-mcap");
  const std::string take = folder / "take.telvane";
  // A take of three default samples; every case exports from it, so each count reads 3.
  ASSERT_EQ(WriteTake(take, TakeInfo{}, std::vector<TrackingSample>(3)).Error, "");
  const std::string table = folder / "table.csv";
  const std::string mcap = folder / "take.mcap";
  // The reason texts that follow the path in a refusal line.
  const std::string itself = "it is the take being exported";
  const std::string exists = "the file exists (--force replaces it)";
  const struct {
    const char* Name;
    std::optional<std::string> Table, Mcap;
    bool Force;
    ExportRun Expected;
  } cases[] = {
      {"fresh",
       table,
       mcap,
       false,
       {0, "", "Exported 3 samples to " + table + "\nExported 3 samples to " + mcap + "\n"}},
      {"again",
       table,
       {},
       false,
       {1, "telvane: Table export refused: " + table + ": " + exists + "\n", ""}},
      {"again",
       {},
       mcap,
       false,
       {1, "telvane: MCAP export refused: " + mcap + ": " + exists + "\n", ""}},
      {"onto the take",
       {},
       take,
       true,
       {1, "telvane: MCAP export refused: " + take + ": " + itself + "\n", ""}},
      {"forced",
       table,
       mcap,
       true,
       {0, "", "Exported 3 samples to " + table + "\nExported 3 samples to " + mcap + "\n"}},
  };
  const std::string takeBytes = ReadFileBytes(take);
  // The cases run in order and share the files: fresh creates table and mcap, so the two again
  // cases find them present, and forced replaces both.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Read before the run so that a refused export can be shown to have left the table untouched.
    std::string tableBefore = ReadFileBytes(table);
    CommandLine command;
    command.Command = CommandKind::Export;
    command.TakePath = take;
    command.TablePath = c.Table;
    command.McapPath = c.Mcap;
    command.Force = c.Force;
    const ExportRun run = RunExport(command);
    EXPECT_EQ(run.Status, c.Expected.Status);
    EXPECT_EQ(run.Errors, c.Expected.Errors);
    EXPECT_EQ(run.Results, c.Expected.Results);
    if (run.Status != 0 && c.Table) {
      EXPECT_EQ(ReadFileBytes(table), tableBefore);
    }
  }
  // Refused or not, the take itself is never changed, even when --force pointed the MCAP export at
  // it.
  EXPECT_EQ(ReadFileBytes(take), takeBytes);
}

TEST(TableAndMcapExport, AMainCsvThatRepeatsTimesSaysSoInOneLine) {
  TempFolder folder("telvane-repeats");
  const std::string take = folder / "take.telvane";
  std::vector<TrackingSample> samples(6, TrackingSample{});
  // 1000 Hz past 1000 s: six digits write 1000 five times.
  for (int i = 0; i < 6; ++i) samples[i].Time = 1000.0f + 0.001f * static_cast<float>(i);
  ASSERT_EQ(WriteTake(take, TakeInfo{}, samples).Error, "");
  CommandLine command;
  command.Command = CommandKind::Export;
  command.TakePath = take;
  command.CsvPath = folder / "take.csv";
  const ExportRun run = RunExport(command);
  EXPECT_EQ(run.Status, 0);
  // Six times 1 ms apart from 1000 s print as 1000.00 for the first five, so four rows repeat the
  // one before; the export still succeeds and the notice goes to the error stream.
  EXPECT_EQ(run.Errors, "telvane: " + *command.CsvPath +
                            ": 4 rows repeat the Time of the row before (6 significant digits); "
                            "--table writes exact times\n");
  // Times that six digits tell apart: nothing to say.
  samples.resize(2);
  // 1000.0 and 1000.5 differ within six digits, so no notice is written.
  samples[1].Time = 1000.5f;
  const std::string other = folder / "other.telvane";
  ASSERT_EQ(WriteTake(other, TakeInfo{}, samples).Error, "");
  command.TakePath = other;
  command.CsvPath = folder / "other.csv";
  EXPECT_EQ(RunExport(command).Errors, "");
}

}  // namespace
}  // namespace telvane
