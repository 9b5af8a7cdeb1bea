/*
 * Writes takes through the background writer and through the keeper, then reads each file back to
 * check it. NumberedSample gives every sample bytes that would show loss or reformatting, and
 * ExpectNumberedTake compares them bit for bit. Writer tests call StartTakeWriter, AppendToTake,
 * FinishTake and WaitForTake in that order, then check TakeStatus. Keeper tests get a sink from
 * TakeSinks, append to it, report each step with KeepTake, and call FinishAllTakes before taking
 * the saved path from StatusLine.
 */
#include "takes/take_writer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "capture/recorder.h"
#include "takes/record_codec.h"
#include "takes/take_keeper.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Time and RemoteButtons carry the index. The head pose time is negative zero, which equals zero
// and so is checked by its sign. Slot 3 of TrackerDescs lies past a TrackerCount of 2, so it
// survives only if the writer keeps the whole array and not just the counted entries.
TrackingSample NumberedSample(int i) {
  TrackingSample sample{};
  sample.Time = static_cast<float>(i) / 90.0f;
  sample.RemoteButtons = static_cast<uint32_t>(i);
  sample.TrackingState.HeadPose.TimeInSeconds = -0.0;
  sample.TrackerCount = 2;
  sample.TrackerDescs[3].FrustumFarZInMeters = 123.0f;  // behind the count
  return sample;
}

TakeInfo Info() {
  TakeInfo info;
  info.ProgramVersion = "1.0";
  info.RuntimeLink = "Virtual headset";
  info.RuntimeVersion = "1.26.0";
  return info;
}

void ExpectNumberedTake(const Take& take, int count) {
  ASSERT_EQ(take.Samples.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const TrackingSample expected = NumberedSample(i);
    // Time is compared by its bytes, so a float that changed in even its last bit fails.
    ASSERT_EQ(std::memcmp(&take.Samples[i].Time, &expected.Time, sizeof(float)), 0);
    ASSERT_EQ(take.Samples[i].RemoteButtons, expected.RemoteButtons);
    ASSERT_TRUE(std::signbit(take.Samples[i].TrackingState.HeadPose.TimeInSeconds));
    ASSERT_EQ(take.Samples[i].TrackerDescs[3].FrustumFarZInMeters, 123.0f);
  }
}

TEST(TakeWriter, KeepsEverySampleAndCompletesTheFile) {
  TempFolder folder("telvane-writer");
  const std::string path = folder / "take.telvane";
  TakeWriterHandle writer = StartTakeWriter({{}, path}, Info(), std::chrono::system_clock::now());
  // Three full chunks and 11 more samples, so the last chunk is only partly filled when the take
  // finishes.
  const int count = static_cast<int>(kSamplesPerChunk) * 3 + 11;
  for (int i = 0; i < count; ++i) AppendToTake(*writer, NumberedSample(i));
  FinishTake(*writer);
  WaitForTake(*writer);
  const TakeWriterStatus status = TakeStatus(*writer);
  EXPECT_EQ(status.State, TakeWriterState::Saved) << status.Reason;
  EXPECT_EQ(status.Path, path);
  // The write-ahead log has been moved into the file.
  EXPECT_FALSE(fs::exists(path + "-wal") && fs::file_size(path + "-wal") > 0);

  Take take;
  const Result<TakeRead> read = ReadTake(path, take);
  ASSERT_TRUE(read.Ok) << read.Error;
  ExpectNumberedTake(take, count);
  EXPECT_EQ(take.Info.SampleCount, count);
  EXPECT_EQ(take.Info.RuntimeLink, "Virtual headset");
}

// While a take is written its size is the take's as it will be once
// finished, not the file and its log together, which hold every version of
// the rows being filled.
TEST(TakeWriter, SaysItsSizeAsItWillBeOnceFinished) {
  TempFolder folder("telvane-writer");
  const std::string path = folder / "take.telvane";
  TakeWriterHandle writer = StartTakeWriter({{}, path}, Info(), std::chrono::system_clock::now());
  int count = 0;
  // Six rounds of 200 samples with 300 ms pauses give the writer several commits, so the file and
  // its log together grow well past the finished take.
  for (int commit = 0; commit < 6; ++commit) {
    for (int i = 0; i < 200; ++i) AppendToTake(*writer, NumberedSample(count++));
    std::this_thread::sleep_for(300ms);
  }
  const int64_t writing = TakeStatus(*writer).Bytes;
  const auto onDisk = static_cast<int64_t>(fs::file_size(path) + fs::file_size(path + "-wal"));
  FinishTake(*writer);
  WaitForTake(*writer);
  const auto finished = static_cast<int64_t>(fs::file_size(path));
  EXPECT_EQ(TakeStatus(*writer).Bytes, finished);
  EXPECT_GT(onDisk, 2 * finished);  // the case in hand: the log outweighs the take
  // The size reported while writing must lie within a tenth of the finished file, in integer
  // division: for a 1,000,000-byte take, between 900,000 and 1,100,000.
  EXPECT_GE(writing, finished * 9 / 10);
  EXPECT_LE(writing, finished * 11 / 10);
}

TEST(TakeWriter, CommitsWhileTheTakeGoesOn) {
  TempFolder folder("telvane-writer");
  const std::string path = folder / "take.telvane";
  TakeWriterHandle writer = StartTakeWriter({{}, path}, Info(), std::chrono::system_clock::now());
  for (int i = 0; i < 300; ++i) AppendToTake(*writer, NumberedSample(i));
  // Without finishing, the samples become readable by another reader.
  Take take;
  // Polls up to 100 times at 50 ms, about five seconds, until another reader sees all 300 samples;
  // failed reads are ignored and tried again.
  for (int attempt = 0; attempt < 100 && take.Samples.size() < 300; ++attempt) {
    std::this_thread::sleep_for(50ms);
    (void)ReadTake(path, take);
  }
  ExpectNumberedTake(take, 300);
}

// Another program holding the file longer than one write waits for it: the
// samples wait in memory, and the take is kept whole once the file is free,
// also when the take ends meanwhile.
TEST(TakeWriter, WaitsForAnotherProgramHoldingTheFile) {
  TempFolder folder("telvane-writer");
  const std::string path = folder / "take.telvane";
  TakeWriterHandle writer = StartTakeWriter({{}, path}, Info(), std::chrono::system_clock::now());
  for (int i = 0; i < 100; ++i) AppendToTake(*writer, NumberedSample(i));
  Take take;
  for (int attempt = 0; attempt < 100 && take.Samples.size() < 100; ++attempt) {
    std::this_thread::sleep_for(20ms);
    (void)ReadTake(path, take);
  }
  ASSERT_EQ(take.Samples.size(), 100u);

  // A second connection holds an exclusive transaction, so the writer cannot write until COMMIT.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  for (int i = 100; i < 300; ++i) AppendToTake(*writer, NumberedSample(i));
  // Waiting past kTakeBusyTimeout shows that a lock held longer than one write's timeout leaves
  // the writer in Writing rather than giving up.
  std::this_thread::sleep_for(kTakeBusyTimeout + 1s);
  EXPECT_EQ(TakeStatus(*writer).State, TakeWriterState::Writing) << TakeStatus(*writer).Reason;
  for (int i = 300; i < 400; ++i) AppendToTake(*writer, NumberedSample(i));
  FinishTake(*writer);
  std::this_thread::sleep_for(500ms);
  // Finished but still blocked, the writer is not done; once the lock is released it must still
  // write all 400 samples.
  EXPECT_FALSE(TakeWriterDone(*writer));
  sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  WaitForTake(*writer);
  EXPECT_EQ(TakeStatus(*writer).State, TakeWriterState::Saved) << TakeStatus(*writer).Reason;
  const Result<TakeRead> read = ReadTake(path, take);
  ASSERT_TRUE(read.Ok) << read.Error;
  ExpectNumberedTake(take, 400);
}

// Neither destination can take a file: one path is an existing file that must not be overwritten,
// and the other asks for a folder inside a plain file. Each Reason ends with the system's error
// text.
TEST(TakeWriter, ReportsWhyATakeCannotBeKept) {
  TempFolder folder("telvane-writer");
  const std::string existing = folder / "existing.telvane";
  std::ofstream(existing) << "keep me";
  const std::string notAFolder = folder / "file";
  std::ofstream(notAFolder) << "x";

  struct Case {
    TakeDestination Destination;
    std::string Reason;
  };
  const Case cases[] = {
      {{{}, existing}, "cannot create " + existing + ": File exists"},
      {{notAFolder + "/recordings", {}},
       "cannot create the folder " + notAFolder + "/recordings: Not a directory"},
  };
  for (const Case& c : cases) {
    TakeWriterHandle writer =
        StartTakeWriter(c.Destination, Info(), std::chrono::system_clock::now());
    AppendToTake(*writer, NumberedSample(0));
    FinishTake(*writer);
    WaitForTake(*writer);
    const TakeWriterStatus status = TakeStatus(*writer);
    EXPECT_EQ(status.State, TakeWriterState::NotKept);
    EXPECT_EQ(status.Reason, c.Reason);
  }
  // The existing file still holds its first line, so NotKept left it untouched.
  std::ifstream in(existing);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep me");
}

// Three writers with the same start write into a folder a/b that does not exist yet. The folder is
// made, and the second and third names get -2 and -3, so no take overwrites another.
TEST(TakeWriter, NamesTakesByTheirStartTimeWithoutCollisions) {
  TempFolder folder("telvane-writer");
  const auto start = std::chrono::system_clock::from_time_t(1'797'482'182);  // 2026-12-17
  EXPECT_EQ(TakeFileStem(start), "2026-12-17T04-36-22Z");
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    TakeWriterHandle writer = StartTakeWriter({(folder / "a/b"), {}}, Info(), start);
    FinishTake(*writer);
    WaitForTake(*writer);
    paths.push_back(TakeStatus(*writer).Path);
  }
  const std::string stem = (folder / "a/b") + "/2026-12-17T04-36-22Z";
  EXPECT_EQ(paths, (std::vector<std::string>{stem + ".telvane", stem + "-2.telvane",
                                             stem + "-3.telvane"}));
}

// The first argument wins when set. When it is null or empty, the second is used if absolute, with
// telvane/recordings appended. If the second is relative or empty, the path falls back to
// .local/share under the home argument.
TEST(TakeWriter, RecordingsFolderFollowsTheDataHome) {
  EXPECT_EQ(RecordingsFolder("/r", "/x", "/home/u"), "/r");
  EXPECT_EQ(RecordingsFolder(nullptr, "/x", "/home/u"), "/x/telvane/recordings");
  EXPECT_EQ(RecordingsFolder("", "", "/home/u"), "/home/u/.local/share/telvane/recordings");
  EXPECT_EQ(RecordingsFolder(nullptr, "relative", "/home/u"),
            "/home/u/.local/share/telvane/recordings");
}

// A recording's destination as the capture thread gets it from the keeper.
RecordingSink StartSink(TakeKeeper& keeper, uint64_t number) {
  // TakeSinks gives null when the keeper has no folder; the check here fails the test before that
  // null would be called.
  const std::shared_ptr<const RecordingSinkSource> sinks = TakeSinks(keeper);
  EXPECT_TRUE(sinks);
  RecordingStart start;
  start.Number = number;
  start.Rate = 90.0;
  return (*sinks)(start);
}

// Two recordings in a row, of 50 and 51 samples, must become two separate files. Each is reported
// in both StatusLine and Completed and is read back whole.
TEST(TakeKeeper, KeepsEachRecordingAndSaysWhereItWent) {
  TempFolder folder("telvane-writer");
  TakeKeeper keeper;
  keeper.Describe = Info();
  // No folder: no takes.
  EXPECT_FALSE(TakeSinks(keeper));
  keeper.Folder = folder.Path.string();

  for (int take = 0; take < 2; ++take) {
    const uint64_t number = static_cast<uint64_t>(take) + 1;
    RecordingSink sink = StartSink(keeper, number);
    const DeviceTrack none;
    for (int i = 0; i < 50 + take; ++i) {
      sink.Append(NumberedSample(i), SampleTiming{}, none);
      // KeepTake follows every sample with the recording still on, as the capture side does while
      // recording.
      KeepTake(keeper, number, true, {});
    }
    sink.Finish();
    KeepTake(keeper, number, false, {});
    EXPECT_FALSE(keeper.Current.Writer);
    FinishAllTakes(keeper);
    ASSERT_EQ(keeper.StatusLine.rfind("Saved as " + keeper.Folder + "/", 0), 0u)
        << keeper.StatusLine;
    EXPECT_EQ("Saved as " + keeper.Completed, keeper.StatusLine);
    Take saved;
    ASSERT_TRUE(ReadTake(keeper.StatusLine.substr(9), saved).Ok);
    ExpectNumberedTake(saved, 50 + take);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path), fs::directory_iterator{}), 2);
}

// The devices of the recording go to the take with their samples, and a
// device met late joins the table.
TEST(TakeKeeper, KeepsTheDevicesWithTheirSamples) {
  TempFolder folder("telvane-writer");
  TakeKeeper keeper;
  keeper.Folder = folder.Path.string();
  keeper.Describe = Info();
  RecordingSink sink = StartSink(keeper, 1);
  DeviceTrack devices;
  devices.Devices = {{DeviceKind::Tracker, -1, -1, "Waist", "waist", ""}};
  // The gaze device joins at sample 120, so frames 0 to 119 hold one state and later frames hold
  // two. Each frame's tracker x is set to its index, which shows that states stay with their own
  // sample.
  for (int i = 0; i < 300; ++i) {
    if (i == 120) devices.Devices.push_back({DeviceKind::Gaze, -1, -1, "eye gaze", "gaze", ""});
    std::vector<DeviceState> states = {{0, DeviceLocation{kDeviceLocated, {}, {}, {}, 0.0f}}};
    if (i >= 120) states.push_back({1, DeviceLocation{kDeviceLocated, {}, {}, {}, 0.0f}});
    states[0].Location.Pose.Position.x = static_cast<float>(i);
    // As the capture side hands them over: the newest frame only.
    devices.States.clear();
    devices.Ends.clear();
    AppendStates(devices, states);
    sink.Append(NumberedSample(i), SampleTiming{}, devices);
  }
  sink.Finish();
  KeepTake(keeper, 1, false, {});
  FinishAllTakes(keeper);
  Take saved;
  ASSERT_TRUE(ReadTake(keeper.StatusLine.substr(9), saved).Ok) << keeper.StatusLine;
  ASSERT_EQ(saved.Samples.size(), 300u);
  ASSERT_EQ(saved.Devices.Devices.size(), 2u);
  EXPECT_EQ(saved.Devices.Devices[1].Name, "eye gaze");
  for (std::size_t i = 0; i < 300; ++i) {
    const auto states = FrameStates(saved.Devices, i);
    ASSERT_EQ(states.size(), i >= 120 ? 2u : 1u) << i;
    EXPECT_EQ(states[0].Location.Pose.Position.x, static_cast<float>(i)) << i;
  }
}

}  // namespace
}  // namespace telvane
