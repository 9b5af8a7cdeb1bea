// Markers on the command line and in the window: "telvane export --markers"
// writes a take's markers (those of the range, times from its start), the
// glTF export carries them, opening a take shows them, and the window's
// "Export Markers" writes the same table.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/commands/command_line.h"
#include "app/commands/export_command.h"
#include "app/jobs/export_job.h"
#include "app/jobs/open_take_request.h"
#include "capture/recorder.h"
#include "export/gltf_export.h"
#include "export/markers_csv.h"
#include "quality/take_trim.h"
#include "takes/take_file.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

// Reads the file as raw bytes; a missing file reads as an empty string.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 51 samples 0.1 s apart cover 0.0 to 5.0 s. Head and both hands have an identity orientation (w =
// 1) and zero position.
std::vector<TrackingSample> FiveSeconds() {
  std::vector<TrackingSample> samples(51);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i].Time = 0.1f * static_cast<float>(i);
    samples[i].TrackingState.HeadPose.ThePose.Orientation.w = 1.0f;
    samples[i].TrackingState.HandPoses[0].ThePose.Orientation.w = 1.0f;
    samples[i].TrackingState.HandPoses[1].ThePose.Orientation.w = 1.0f;
  }
  return samples;
}

// Markers at 0.5, 2.0, 3.5 and 4.75 s. One holds double quotes, and one holds a raw 0xff byte and
// a newline, so the CSV text must cope with quoting and line breaks.
const std::vector<TakeMarker> kMarkers = {
    {0.5, "Marker 1"}, {2.0, "turn \"left\""}, {3.5, "bad \xff\nname"}, {4.75, "Marker 4"}};

std::string WriteMarkedTake(const TempFolder& folder) {
  const std::string take = folder / "take.telvane";
  TakeInfo info;
  info.Markers = kMarkers;
  EXPECT_EQ(WriteTake(take, info, FiveSeconds()).Error, "");
  return take;
}

TEST(MarkersExport, TheCommandWritesTheMarkersOfTheTakeOrOfTheRange) {
  TempFolder folder("telvane-markers");
  const std::string take = WriteMarkedTake(folder);
  const struct {
    const char* What;
    std::optional<double> From, To;
    std::vector<TakeMarker> Expected;
  } cases[] = {
      {"whole take", std::nullopt, std::nullopt, kMarkers},
      {"range", 1.0, 4.0, TrimMarkers(kMarkers, {1.0, 4.0})},
      {"range without markers", 2.5, 3.0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    CommandLine line;
    line.Command = CommandKind::Export;
    line.TakePath = take;
    line.MarkersPath = folder / "markers.csv";
    line.GltfPath = folder / "take.glb";
    line.From = c.From;
    line.To = c.To;
    line.Force = true;  // each case writes the same files again
    std::FILE* errors = std::tmpfile();
    ASSERT_EQ(ExportTake(line, errors, false), 0);
    std::fclose(errors);
    // The expected CSV comes from MarkersCsvText on the same marker lists, so the command must
    // pick and retime markers exactly as TrimMarkers does.
    EXPECT_EQ(FileBytes(folder / "markers.csv"), MarkersCsvText(c.Expected));

    // The reference glTF is built from the same samples, trimmed the same way, with a default
    // headset description and the expected markers. Byte equality shows that the command's glTF
    // carries those markers.
    std::vector<TrackingSample> samples = FiveSeconds();
    if (c.From) samples = TrimSamples(samples, {*c.From, *c.To});
    ASSERT_TRUE(
        ExportGltf(samples, TakeInfo{}.HmdDesc, folder / "expected.glb", nullptr, c.Expected).Ok);
    EXPECT_EQ(FileBytes(folder / "take.glb"), FileBytes(folder / "expected.glb"));
  }
}

TEST(MarkersExport, OpeningATakeShowsItsMarkersAndTheWindowExportsThem) {
  TempFolder folder("telvane-markers");
  const std::string take = WriteMarkedTake(folder);
  Recorder recorder = CreateRecorder();
  float clock = 0.0f;
  PlaybackWindowState window;
  // A marker from an earlier recording; opening the take must replace the list, not add to it.
  window.Markers = {{9.0, "of the last recording"}};
  ASSERT_TRUE(OpenTakeForPlayback(take, recorder, clock, window).Ok) << window.OpenLine;
  EXPECT_EQ(window.Markers, kMarkers);

  const struct {
    const char* What;
    std::optional<TimeRange> Range;
    std::vector<TakeMarker> Expected;
  } cases[] = {
      {"whole", std::nullopt, kMarkers},
      {"In and Out", TimeRange{1.0, 4.0}, TrimMarkers(kMarkers, {1.0, 4.0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ExportJob job;
    // Exports the markers from the window's state for the whole recording or for the In and Out
    // range, as the window's "Export Markers" does.
    StartExportJob(job, FileRequestKind::Markers, folder / "window.csv", ViewRecording(recorder),
                   ovrHmdDesc{}, 0, c.Range, window.Markers);
    const Result<Exported> result = FinishExportJob(job);
    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(FileBytes(folder / "window.csv"), MarkersCsvText(c.Expected));
    // The outcome line counts the markers written: 4 for the whole take, and the TrimMarkers count
    // for 1.0 to 4.0 s.
    EXPECT_EQ(ExportOutcomeLine(result, "m.csv", std::nullopt, FileRequestKind::Markers),
              "Exported " + std::to_string(c.Expected.size()) + " markers to m.csv");
  }
}

}  // namespace
}  // namespace telvane
