// "telvane export" gathers its exports and checks them together: two exports
// to one file are a usage error, a refused export stops them all, and an
// export with nothing to write is refused; nothing is written in each case.
#include "app/commands/export_plan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/export_command.h"
#include "takes/take_file.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

namespace fs = std::filesystem;

// Everything one ExportTake run left behind: its exit status and the full text of its error and
// result streams.
struct Outcome {
  int Status = -1;
  std::string Errors;
  std::string Results;
};

// Rewinds, keeps at most 8192 bytes, resized to what fread returned, and closes the file, so each
// FILE can be read only once.
std::string TextOf(std::FILE* file) {
  std::rewind(file);
  std::string text(8192, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  return text;
}

// Both streams are captured so that a refused run can also be shown to print no result line.
Outcome Export(const CommandLine& line) {
  std::FILE* errors = std::tmpfile();
  std::FILE* results = std::tmpfile();
  Outcome outcome;
  outcome.Status = ExportTake(line, errors, false, results);
  outcome.Errors = TextOf(errors);
  outcome.Results = TextOf(results);
  return outcome;
}

// Counts only the folder's top-level entries, so sub and link.csv count once each and nothing
// inside sub is seen.
std::size_t FilesIn(const fs::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

TEST(ExportPlan, ExportsAreCheckedTogetherAndNoneIsWrittenUnlessAllMayBe) {
  TempFolder folder("telvane-plan");
  const std::string take = folder / "take.telvane";
  TakeInfo info;
  info.Markers = {{0.1, "Marker 1"}};
  std::vector<TrackingSample> samples(3);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i].Time = 0.1f * static_cast<float>(i);
  ASSERT_EQ(WriteTake(take, info, samples).Error, "");
  const std::string a = folder / "a.csv", exists = folder / "exists.csv";
  std::FILE* file = std::fopen(exists.c_str(), "w");
  std::fclose(file);
  fs::create_directory(folder / "sub");
  fs::create_symlink(exists, folder / "link.csv");
  // This summary follows a refusal only when two exports were asked for; the "alone" case has one
  // export and ends without it.
  const std::string nothing = "telvane: nothing exported: 1 of 2 exports refused\n";
  const std::string noDevices = ": no trackers, hand joints or eye gaze in this take\n";

  // Status 2 marks two exports naming one file, whether spelled otherwise or reached through a
  // link, and status 1 marks a refused export. The link case sets Force to show that the clash is
  // reported even where replacing would be allowed. A new devices file is still refused when the
  // take has nothing for it to hold.
  const struct {
    const char* What;
    std::optional<std::string> Csv, Dae, Gltf, Markers, Devices;
    bool Force;
    int Status;
    std::string Errors;
  } cases[] = {
      {"one file twice",
       a,
       a,
       {},
       {},
       {},
       false,
       2,
       "telvane: --csv and --dae name one file: " + a + "\n"},
      {"spelled otherwise",
       a,
       {},
       folder / "sub/../a.csv",
       {},
       {},
       false,
       2,
       "telvane: --csv and --gltf name one file: " + (folder / "sub/../a.csv") + "\n"},
      {"through a link",
       exists,
       {},
       {},
       folder / "link.csv",
       {},
       true,
       2,
       "telvane: --csv and --markers name one file: " + (folder / "link.csv") + "\n"},
      {"one refused stops the other",
       exists,
       folder / "new.dae",
       {},
       {},
       {},
       false,
       1,
       "telvane: CSV export refused: " + exists + ": the file exists (--force replaces it)\n" +
           nothing},
      {"nothing to write",
       a,
       {},
       {},
       {},
       folder / "devices.csv",
       false,
       1,
       "telvane: Devices CSV export refused: " + (folder / "devices.csv") + noDevices + nothing},
      {"nothing to write, alone",
       {},
       {},
       {},
       {},
       folder / "devices.csv",
       false,
       1,
       "telvane: Devices CSV export refused: " + (folder / "devices.csv") + noDevices},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    CommandLine line;
    line.Command = CommandKind::Export;
    line.TakePath = take;
    line.CsvPath = c.Csv;
    line.DaePath = c.Dae;
    line.GltfPath = c.Gltf;
    line.MarkersPath = c.Markers;
    line.DevicesCsvPath = c.Devices;
    line.Force = c.Force;
    const Outcome outcome = Export(line);
    EXPECT_EQ(outcome.Status, c.Status);
    EXPECT_EQ(outcome.Errors, c.Errors);
    EXPECT_EQ(outcome.Results, "");
    EXPECT_EQ(FilesIn(folder.Path), 4u);  // the take, exists.csv, sub and link.csv
    // exists.csv stays empty in every case, the Force case included, so no export started before
    // the plan was refused.
    EXPECT_EQ(fs::file_size(exists), 0u);
  }

  // One of each, singular or plural as the count is.
  CommandLine line;
  line.Command = CommandKind::Export;
  line.TakePath = take;
  line.CsvPath = a;
  // Both destinations are still new, since no case above wrote a.csv, so neither export is refused
  // and both run.
  line.MarkersPath = folder / "markers.csv";
  const Outcome outcome = Export(line);
  EXPECT_EQ(outcome.Status, 0);
  EXPECT_EQ(outcome.Errors, "");
  // The take has three samples and one marker, so both the plural and the singular wording appear.
  EXPECT_EQ(outcome.Results, "Exported 3 samples to " + a + "\nExported 1 marker to " +
                                 (folder / "markers.csv") + "\n");
}

}  // namespace
}  // namespace telvane
