#include "app/commands/record_command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/commands/export_command.h"
#include "runtime/virtual/virtual_headset.h"
#include "takes/take_file.h"
#include "tests/support/temp_folder.h"

namespace telvane {

// The take holds exactly the grid's points from 0 to the one at --seconds,
// each at k / rate, with its timing, and states its rate and clock origin.
TEST(RecordCommand, TakesEveryGridPointUpToTheLastSecond) {
  TempFolder folder("telvane-record");
  CommandLine line;
  line.Command = CommandKind::Record;
  line.Rate = 250.0;
  line.Seconds = 0.2;
  line.OutPath = folder / "take.telvane";
  const std::atomic<bool> stop{false};
  std::FILE* results = std::tmpfile();
  ASSERT_EQ(RecordTake(line, stop, results), 0);
  std::rewind(results);
  char said[256] = "";
  said[std::fread(said, 1, sizeof said - 1, results)] = '\0';
  std::fclose(results);
  EXPECT_EQ(std::string(said), "Recorded 51 samples (0.20 s) to " + line.OutPath + "\n");

  Take take;
  const Result<TakeRead> read = ReadTake(line.OutPath, take);
  ASSERT_TRUE(read.Ok) << read.Error;
  ASSERT_EQ(take.Samples.size(), 51u);
  ASSERT_EQ(take.Timing.size(), 51u);
  EXPECT_EQ(take.Info.CaptureRate, 250.0);
  ASSERT_TRUE(take.Info.ClockOrigin);
  for (std::size_t k = 0; k < take.Samples.size(); ++k) {
    const double grid = static_cast<double>(k) / 250.0;
    EXPECT_EQ(take.Samples[k].Time, static_cast<float>(grid)) << k;
    EXPECT_EQ(take.Timing[k].RuntimeTime, *take.Info.ClockOrigin + grid) << k;
    EXPECT_EQ(take.Samples[k].TrackingState.HeadPose.TimeInSeconds, take.Timing[k].RuntimeTime);
    EXPECT_EQ(take.Timing[k].Flags & kSampleGap, 0u) << k;
  }
}

TEST(RecordCommand, RefusesAFolderAsTheTakeAndSaysHowToStop) {
  TempFolder folder("telvane-record");
  CommandLine line;
  line.Command = CommandKind::Record;
  line.Rate = 100.0;
  line.OutPath = folder / "takes";
  std::filesystem::create_directory(line.OutPath);
  const std::atomic<bool> stopped{true};
  std::FILE* messages = std::tmpfile();
  EXPECT_EQ(RecordTake(line, stopped, nullptr, messages), 1);
  EXPECT_EQ(std::ftell(messages), 0);  // it never started

  // Without --seconds, one line says how it ends.
  line.OutPath = folder / "open-ended.telvane";
  EXPECT_EQ(RecordTake(line, stopped, nullptr, messages), 0);
  std::rewind(messages);
  char said[256] = "";
  said[std::fread(said, 1, sizeof said - 1, messages)] = '\0';
  std::fclose(messages);
  EXPECT_EQ(std::string(said),
            "Recording to " + line.OutPath + "; press Ctrl+C (or send SIGTERM) to stop\n");
}

TEST(RecordCommand, RecordedLineGivesSamplesSecondsAndAPrintableName) {
  EXPECT_EQ(RecordedLine(0, 0.0, "a.telvane"), "Recorded 0 samples (0.00 s) to a.telvane");
  EXPECT_EQ(RecordedLine(1056, 11.8167, "two\nlines"),
            "Recorded 1056 samples (11.82 s) to two\\nlines");
}

// A full body recorded from the command line and exported as the Devices
// CSV: one row per device per sample, in the take's order of devices.
TEST(RecordCommand, KeepsEveryDeviceAndExportsItsRows) {
  TempFolder folder("telvane-record");
  const Result<VirtualHeadsetScenario> loaded =
      LoadScenarioFile(TELVANE_SOURCE_DIR "/runtime/virtual/scenarios/full-body.json");
  ASSERT_TRUE(loaded.Ok) << loaded.Error;
  SetVirtualHeadsetScenario(loaded.Value);
  CommandLine line;
  line.Command = CommandKind::Record;
  line.Rate = 100.0;
  line.Seconds = 0.1;
  line.OutPath = folder / "take.telvane";
  const std::atomic<bool> stop{false};
  ASSERT_EQ(RecordTake(line, stop), 0);
  ResetVirtualHeadset();

  Take take;
  ASSERT_TRUE(ReadTake(line.OutPath, take).Ok);
  ASSERT_EQ(take.Samples.size(), 11u);
  ASSERT_EQ(take.Devices.Devices.size(), 5u + 52u + 1u);
  for (std::size_t k = 0; k < take.Samples.size(); ++k) {
    EXPECT_EQ(FrameStates(take.Devices, k).size(), 58u) << k;
  }

  CommandLine exportLine;
  exportLine.Command = CommandKind::Export;
  exportLine.TakePath = line.OutPath;
  exportLine.DevicesCsvPath = folder / "devices.csv";
  ASSERT_EQ(ExportTake(exportLine, stderr, false, nullptr), 0);
  std::ifstream csv(*exportLine.DevicesCsvPath);
  std::string row;
  std::vector<std::string> rows;
  while (std::getline(csv, row)) rows.push_back(row);
  ASSERT_EQ(rows.size(), 1u + 11u * 58u);
  EXPECT_EQ(rows[0].rfind("time,runtime_time,device,role,x,y,z,qx,qy,qz,qw,", 0), 0u);
  EXPECT_EQ(rows[1].rfind("0,", 0), 0u);
  EXPECT_NE(rows[1].find(",Waist tracker,waist,"), std::string::npos) << rows[1];
  EXPECT_NE(rows[58].find(",eye gaze,gaze,"), std::string::npos) << rows[58];
  EXPECT_NE(rows[59].find(",Waist tracker,waist,"), std::string::npos) << rows[59];
}

}  // namespace telvane
