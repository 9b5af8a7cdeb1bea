// The window-less commands under the signals that end them (closing the
// terminal, Ctrl+C, SIGTERM): an export removes its temporary file and ends
// by the signal; a recording finishes its take as one file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/commands/command_line.h"
#include "app/commands/export_command.h"
#include "app/commands/record_command.h"
#include "takes/take_file.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool HasPart(const fs::path& folder) {
  for (const std::string& name : Names(folder)) {
    if (name.ends_with(".part")) return true;
  }
  return false;
}

// Runs command in a child process and, once ready() holds, sends it signal.
// Returns the child's wait status; wasReady says whether ready() held.
int RunAndSignal(const std::function<int()>& command, const std::function<bool()>& ready,
                 int signal, bool& wasReady) {
  const pid_t child = fork();
  if (child == 0) _exit(command());
  wasReady = false;
  for (int i = 0; i < 5000 && !(wasReady = ready()); ++i) std::this_thread::sleep_for(1ms);
  kill(child, signal);
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(CommandSignals, AnInterruptedExportLeavesNothingAndEndsByTheSignal) {
  TempFolder folder("telvane-signals");
  const std::string take = folder / "take.telvane";
  std::vector<TrackingSample> samples(90000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i].Time = static_cast<float>(i) / 90.0f;
  }
  ASSERT_EQ(WriteTake(take, TakeInfo{}, samples).Error, "");
  const fs::path out = folder.Path / "out";
  fs::create_directory(out);
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    CommandLine line;
    line.Command = CommandKind::Export;
    line.TakePath = take;
    line.CsvPath = (out / "take.csv").string();
    line.GltfPath = (out / "take.glb").string();
    bool midway = false;
    const int status = RunAndSignal([&] { return RunExportCommand(line); },
                                    [&] { return HasPart(out); }, signal, midway);
    EXPECT_TRUE(midway);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(Names(out), std::vector<std::string>{});
  }
}

TEST(CommandSignals, ARecordingFinishesItsTakeOnEachSignal) {
  TempFolder folder("telvane-signals");
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    const fs::path here = folder.Path / std::to_string(signal);
    fs::create_directory(here);
    CommandLine line;
    line.Command = CommandKind::Record;
    line.OutPath = (here / "take.telvane").string();
    bool started = false;
    const int status = RunAndSignal([&] { return RunRecordCommand(line); },
                                    [&] {
                                      std::this_thread::sleep_for(5ms);
                                      return fs::exists(line.OutPath) &&
                                             fs::exists(line.OutPath + "-wal") &&
                                             fs::file_size(line.OutPath + "-wal") > 0;
                                    },
                                    signal, started);
    EXPECT_TRUE(started);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Names(here), std::vector<std::string>{"take.telvane"});
    Take take;
    const Result<TakeRead> read = ReadTake(line.OutPath, take);
    EXPECT_TRUE(read.Ok) << read.Error;
    EXPECT_EQ(read.Value.Warning, "");
  }
}

// At 1 Hz the next grid point is up to a second away: the wait for it ends
// at the signal, not at the point.
TEST(CommandSignals, ARecordingAtTheLowestRateStopsAtOnce) {
  TempFolder folder("telvane-signals");
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    const fs::path here = folder.Path / std::to_string(signal);
    fs::create_directory(here);
    CommandLine line;
    line.Command = CommandKind::Record;
    line.Rate = 1.0;
    line.OutPath = (here / "take.telvane").string();
    const pid_t child = fork();
    if (child == 0) _exit(RunRecordCommand(line));
    // Point 0 is committed; point 1 is most of a second away.
    for (int i = 0; i < 5000 && !(fs::exists(line.OutPath + "-wal") &&
                                  fs::file_size(line.OutPath + "-wal") > 0);
         ++i) {
      std::this_thread::sleep_for(1ms);
    }
    const auto sent = std::chrono::steady_clock::now();
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    const auto took = std::chrono::steady_clock::now() - sent;
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // 50 ms to see the stop, the rest to complete the take on a busy machine.
    EXPECT_LT(took, 400ms);
    Take take;
    ASSERT_TRUE(ReadTake(line.OutPath, take).Ok);
    EXPECT_EQ(take.Samples.size(), 1u);
  }
}

}  // namespace
}  // namespace telvane
