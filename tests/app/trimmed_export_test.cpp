// "telvane export --from S --to S": every export covers only the range, with
// times counted from its start; a range outside the take is one line and
// exit code 2, and nothing is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/commands/command_line.h"
#include "app/commands/export_command.h"
#include "app/jobs/export_job.h"
#include "capture/recorder.h"
#include "export/csv_export.h"
#include "export/gltf_export.h"
#include "quality/take_trim.h"
#include "takes/take_file.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

// Reads the whole file as raw bytes, so exports can be compared byte for byte; a file that cannot
// be opened yields an empty string.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds 101 samples 0.1 seconds apart, spanning 0.0 to 10.0 seconds, with identity orientations
// and a head that moves 0.01 along x per sample so that each sample differs.
std::vector<TrackingSample> TenSeconds() {
  std::vector<TrackingSample> samples(101);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i].Time = 0.1f * static_cast<float>(i);
    samples[i].TrackingState.HeadPose.ThePose.Orientation.w = 1.0f;
    samples[i].TrackingState.HeadPose.ThePose.Position = {0.01f * static_cast<float>(i), 1.6f,
                                                          0.0f};
    samples[i].TrackingState.HandPoses[0].ThePose.Orientation.w = 1.0f;
    samples[i].TrackingState.HandPoses[1].ThePose.Orientation.w = 1.0f;
  }
  return samples;
}

TEST(TrimmedExport, WritesTheRangeAsAWholeTakeOfItsOwn) {
  TempFolder folder("telvane-trim");
  const std::vector<TrackingSample> samples = TenSeconds();
  const std::string take = folder / "take.telvane";
  ASSERT_EQ(WriteTake(take, TakeInfo{}, samples).Error, "");

  CommandLine line;
  line.Command = CommandKind::Export;
  line.TakePath = take;
  line.CsvPath = folder / "trim.csv";
  line.GltfPath = folder / "trim.glb";
  line.From = 2.0;
  line.To = 4.5;
  std::FILE* errors = std::tmpfile();
  // The export's exit code is checked; its error text goes to a scratch file that is never read
  // here.
  ASSERT_EQ(ExportTake(line, errors, false), 0);
  std::fclose(errors);

  const std::vector<TrackingSample> expected = TrimSamples(samples, {2.0, 4.5});
  // With samples at i * 0.1 seconds, 2.0 is sample 20 and 4.5 is sample 45, and both ends are
  // kept, so 45 - 20 + 1 = 26.
  ASSERT_EQ(expected.size(), 26u);  // samples 20 to 45
  // The expected files come from the same exporters fed the trimmed samples, so any byte
  // difference means the command trimmed differently.
  ASSERT_TRUE(ExportCsv(expected, folder / "expected.csv").Ok);
  ASSERT_TRUE(ExportGltf(expected, TakeInfo{}.HmdDesc, folder / "expected.glb").Ok);
  EXPECT_EQ(FileBytes(folder / "trim.csv"), FileBytes(folder / "expected.csv"));
  EXPECT_EQ(FileBytes(folder / "trim.glb"), FileBytes(folder / "expected.glb"));

  // Without a range the exports are those of the whole take.
  line.From.reset();
  line.To.reset();
  line.Force = true;  // into the same files again
  errors = std::tmpfile();
  ASSERT_EQ(ExportTake(line, errors, false), 0);
  std::fclose(errors);
  ASSERT_TRUE(ExportCsv(samples, folder / "whole.csv").Ok);
  // Only the CSV is checked against the untrimmed take.
  EXPECT_EQ(FileBytes(folder / "trim.csv"), FileBytes(folder / "whole.csv"));
}

TEST(TrimmedExport, ARangeOutsideTheTakeIsOneLineAndExitCodeTwo) {
  TempFolder folder("telvane-trim");
  const std::string take = folder / "take.telvane";
  ASSERT_EQ(WriteTake(take, TakeInfo{}, TenSeconds()).Error, "");
  const struct {
    std::optional<double> From, To;
  } cases[] = {{5.0, 20.0}, {11.0, std::nullopt}, {std::nullopt, 12.0}, {6.0, 5.0}};
  for (const auto& c : cases) {
    CommandLine line;
    line.Command = CommandKind::Export;
    line.TakePath = take;
    line.CsvPath = folder / "out.csv";
    line.From = c.From;
    line.To = c.To;
    std::FILE* errors = std::tmpfile();
    EXPECT_EQ(ExportTake(line, errors, false), kUsageExitCode);
    // Writing left the file position at the end, so it must be rewound before the message can be
    // read back.
    std::rewind(errors);
    char text[512] = "";
    // Reads at most 511 bytes and terminates the text at the count actually read.
    text[std::fread(text, 1, sizeof text - 1, errors)] = '\0';
    std::fclose(errors);
    const std::string message = text;
    // rfind with position 0 only matches at the start, so this checks the prefix.
    EXPECT_EQ(message.rfind("telvane: ", 0), 0u) << message;
    // The only newline must be the last character, so the message is exactly one line.
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    // Every case uses the same output path, so a file left by any case would also fail the cases
    // after it.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.csv"));
  }
}

// The window's exports with In and Out set: the export worker cuts the
// stretch from the recording and writes it as the command line does.
TEST(TrimmedExport, TheWindowsExportJobCutsTheStretchOnItsWorker) {
  TempFolder folder("telvane-trim");
  Recorder recorder = CreateRecorder();
  const std::vector<TrackingSample> samples = TenSeconds();
  for (const TrackingSample& sample : samples) AppendSample(recorder, sample);
  ExportJob job;
  // Uses the same 2.0 to 4.5 range as the command-line test, so the 26-sample count and the
  // expected bytes carry over.
  StartExportJob(job, FileRequestKind::Csv, folder / "window.csv", ViewRecording(recorder),
                 ovrHmdDesc{}, 0, TimeRange{2.0, 4.5});
  const Result<Exported> result = FinishExportJob(job);
  ASSERT_TRUE(result.Ok) << result.Error;
  EXPECT_EQ(result.Value.Samples, 26u);
  // Once the job has finished, its progress reads exactly 1.0.
  EXPECT_EQ(ExportJobProgress(job), 1.0f);
  ASSERT_TRUE(ExportCsv(TrimSamples(samples, {2.0, 4.5}), folder / "expected.csv").Ok);
  EXPECT_EQ(FileBytes(folder / "window.csv"), FileBytes(folder / "expected.csv"));
}

}  // namespace
}  // namespace telvane
