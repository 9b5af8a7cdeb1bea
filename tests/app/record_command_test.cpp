/*
 * Runs "telvane record" in process against the virtual headset and reads the takes back. It checks
 * the sample grid and timing, refusing a folder, the stop notice, full-disk outcomes on a small
 * tmpfs, and the result line. A full-body scenario is exported as per-device CSV rows. Output goes
 * to temporary files or, through StandardError, to a redirected file descriptor 2.
 */
#include "app/commands/record_command.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
  // At 250 Hz for 0.2 s the grid points are k/250 for k = 0 to 50, which gives 51 samples.
  line.Rate = 250.0;
  line.Seconds = 0.2;
  line.OutPath = folder / "take.telvane";
  const std::atomic<bool> stop{false};
  std::FILE* results = std::tmpfile();
  ASSERT_EQ(RecordTake(line, stop, results), 0);
  std::rewind(results);
  char said[256] = "";
  // Reads at most 255 bytes and ends the string at the count actually read.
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
    // Each runtime time is the stated clock origin plus the grid time exactly, and the head pose
    // carries the same time.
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
  // The stop flag is already set, so recording ends before it takes any sample.
  const std::atomic<bool> stopped{true};
  std::FILE* messages = std::tmpfile();
  EXPECT_EQ(RecordTake(line, stopped, nullptr, messages), 1);
  // Nothing was written to messages: the folder was refused before recording began.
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

// The lines a call writes to the standard error, through a file.
template <typename Call>
std::string StandardError(Call call) {
  // Flushed first so earlier buffered output stays on the real stderr. Fd 2 is saved with dup,
  // pointed at the temp file for the call, then flushed again and restored. At most 4096 bytes are
  // returned.
  std::fflush(stderr);
  std::FILE* file = std::tmpfile();
  const int saved = ::dup(2);
  ::dup2(::fileno(file), 2);
  call();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::rewind(file);
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  return text;
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Sorted so the listing can be compared regardless of directory order.
  std::sort(names.begin(), names.end());
  return names;
}

// A full disk: a take that could not be kept leaves nothing, so the same
// --out works once there is room; one that filled the disk mid-way keeps
// what it committed, readable, and says how much.
TEST(RecordCommand, AFailedRecordingLeavesOnlyWhatItSaysItKept) {
  TempFolder folder("telvane-record");
  const std::filesystem::path disk = folder.Path / "disk";
  std::filesystem::create_directory(disk);
  // Mounting needs privileges, so the test is skipped where it cannot mount. The 4 MB size makes
  // the disk fill quickly.
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=4m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  struct Unmount {
    std::string Folder;
    // A lazy unmount in the destructor runs on every way out, including a failed assertion.
    ~Unmount() { ::umount2(Folder.c_str(), MNT_DETACH); }
  } unmount{disk.string()};
  const std::atomic<bool> stop{false};
  CommandLine line;
  line.Command = CommandKind::Record;
  line.Rate = 1000.0;
  line.Seconds = 0.3;
  line.OutPath = (disk / "take.telvane").string();

  // No room at all.
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Writes 4096-byte blocks until one fails, leaving no free space.
    while (filler.write(block.data(), block.size())) {
    }
  }
  int status = 0;
  std::string said = StandardError([&] { status = RecordTake(line, stop); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(said.rfind("telvane: the take is not kept: ", 0), 0u) << said;
  // Only the filler remains, so the take that could not be kept left no file behind.
  EXPECT_EQ(Names(disk), std::vector<std::string>{"filler"});

  // Room again: the same name works.
  std::filesystem::remove(disk / "filler");
  ASSERT_EQ(RecordTake(line, stop), 0);
  Take take;
  ASSERT_TRUE(ReadTake(line.OutPath, take).Ok);
  // 1000 Hz for 0.3 s gives points 0 to 300, that is 301 samples.
  EXPECT_EQ(take.Samples.size(), 301u);

  // The disk fills while the take goes on.
  line.OutPath = (disk / "long.telvane").string();
  // 30 s at 1000 Hz would need 30001 samples; the 4 MB disk fills before that.
  line.Seconds = 30.0;
  said = StandardError([&] { status = RecordTake(line, stop); });
  EXPECT_EQ(status, 1);
  const std::string kept =
      "telvane: the take is kept only in part: " + line.OutPath + " holds its first ";
  ASSERT_EQ(said.rfind(kept, 0), 0u) << said;
  // stoll reads the leading digits after the prefix and stops at the first non-digit.
  const int64_t samples = std::stoll(said.substr(kept.size()));
  EXPECT_GT(samples, 0);
  const Result<TakeRead> read = ReadTake(line.OutPath, take);
  ASSERT_TRUE(read.Ok) << read.Error;
  EXPECT_EQ(static_cast<int64_t>(take.Samples.size()), samples);
}

TEST(RecordCommand, RecordedLineGivesSamplesSecondsAndAPrintableName) {
  // Seconds are printed with two decimals, so 11.8167 becomes 11.82; a newline in the name is
  // shown as "\n".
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
  // The scenario applies to the virtual headset as a whole, so it is reset once the recording is
  // done.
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
  // 100 Hz for 0.1 s gives 11 samples.
  ASSERT_EQ(take.Samples.size(), 11u);
  // 58 devices in all, and every frame holds a state for each one.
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
  // One header row plus 11 samples times 58 devices, 639 rows in all.
  ASSERT_EQ(rows.size(), 1u + 11u * 58u);
  EXPECT_EQ(rows[0].rfind("time,runtime_time,device,role,x,y,z,qx,qy,qz,qw,", 0), 0u);
  EXPECT_EQ(rows[1].rfind("0,", 0), 0u);
  EXPECT_NE(rows[1].find(",Waist tracker,waist,"), std::string::npos) << rows[1];
  // Rows 1 to 58 belong to the first sample and end with the eye gaze; row 59 starts the second
  // sample with the waist tracker again, so rows are grouped by sample in the take's device order.
  EXPECT_NE(rows[58].find(",eye gaze,gaze,"), std::string::npos) << rows[58];
  EXPECT_NE(rows[59].find(",Waist tracker,waist,"), std::string::npos) << rows[59];
}

}  // namespace telvane
