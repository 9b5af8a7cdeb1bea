// What every exporter promises about its file: it appears under the chosen
// name only when complete, an existing file survives a failed or cancelled
// export, nothing but a regular file or a new name is written to, progress
// reaches the sample count, and the bytes do not depend on the number of
// formatting threads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "export/block_pipeline.h"
#include "export/collada_export.h"
#include "export/csv_export.h"
#include "export/export_control.h"
#include "export/output_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace telvane {

namespace {

namespace fs = std::filesystem;

using Recording = std::vector<TrackingSample>;

struct Exporter {
  const char* Name;
  std::function<Result<Exported>(const Recording&, const std::string&, ExportControl*)> Run;
};

const std::vector<Exporter>& Exporters() {
  static const std::vector<Exporter> exporters = {
      {"CSV", [](const Recording& r, const std::string& path,
                 ExportControl* control) { return ExportCsv(r, path, control); }},
      {"COLLADA",
       [](const Recording& r, const std::string& path, ExportControl* control) {
         return ExportCollada(r, ovrHmdDesc{}, path, 1797456840, control);
       }},
  };
  return exporters;
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The names in a folder, sorted: a leftover temporary file shows here.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Poses that move, with four sensors, so that every kind of number text
// and the repeated-value shortcut both occur.
Recording MovingRecording(std::size_t samples) {
  Recording recording(samples);
  for (std::size_t k = 0; k < samples; ++k) {
    TrackingSample& s = recording[k];
    const double t = k / 90.0;
    s.Time = static_cast<float>(t);
    s.RemoteButtons = static_cast<uint32_t>(k % 7);
    s.IndexTrigger[0] = static_cast<float>(0.5 + 0.5 * std::sin(t));
    for (int h = 0; h < 2; ++h) {
      ovrPosef& pose = s.TrackingState.HandPoses[h].ThePose;
      pose.Position = {static_cast<float>(0.3 * std::sin(t + h)), 1.2f,
                       static_cast<float>(-0.2 * std::cos(t * 0.5 + h))};
      pose.Orientation = {static_cast<float>(std::sin(t * 0.3) * 0.6), 0.0f,
                          static_cast<float>(std::sin(t * 0.3) * 0.8),
                          static_cast<float>(std::cos(t * 0.3))};
    }
    s.TrackingState.HeadPose.ThePose.Orientation = {0, 0, 0, 1};
    s.TrackerCount = 4;
    for (int i = 0; i < 4; ++i) {
      s.TrackerPoses[i].Pose = {
          {0, static_cast<float>(std::sin(0.4 * i)), 0, static_cast<float>(std::cos(0.4 * i))},
          {1.5f * i, 2.1f, k < samples / 2 ? -2.0f : -2.5f}};
    }
  }
  return recording;
}

// Runs an export that must not block, giving up after a generous wait; a
// FIFO at path is then opened for reading to release a writer stuck in it.
Result<Exported> RunWithoutHanging(const Exporter& exporter, const Recording& recording,
                                   const std::string& path) {
  auto running =
      std::async(std::launch::async, [&] { return exporter.Run(recording, path, nullptr); });
  if (running.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the export blocked on " << path;
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    const Result<Exported> result = running.get();
    if (reader >= 0) ::close(reader);
    return result;
  }
  return running.get();
}

TEST(ExportSafety, RefusesWhatIsNotARegularFileOrANewName) {
  TempFolder dir("telvane_safety");
  const fs::path fifo = dir.Path / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir.Path / "folder");
  struct Case {
    const char* Name;
    std::string Path;
    std::string Reason;
  };
  const Case cases[] = {
      {"FIFO", fifo.string(), kNotARegularFileReason},
      {"character device", "/dev/null", kNotARegularFileReason},
      {"directory", (dir.Path / "folder").string(), std::strerror(EISDIR)},
      {"directory with a final slash", (dir.Path / "folder").string() + "/", std::strerror(EISDIR)},
      {"new name in a missing folder", (dir.Path / "missing" / "out").string(),
       std::strerror(ENOENT)},
  };
  const Recording recording = MovingRecording(3);
  for (const Exporter& exporter : Exporters()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(exporter.Name) + ", " + c.Name);
      const Result<Exported> result = RunWithoutHanging(exporter, recording, c.Path);
      EXPECT_FALSE(result.Ok);
      EXPECT_FALSE(result.Cancelled);
      EXPECT_EQ(result.Error, c.Reason);
    }
  }
  struct stat info {};
  ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(Names(dir.Path), (std::vector<std::string>{"folder", "pipe"}));
  EXPECT_TRUE(fs::is_empty(dir.Path / "folder"));
}

// A file system that stops taking bytes part-way: the process's file size
// limit, with the signal that would end the process ignored, so that the
// write fails with EFBIG as it would with ENOSPC on a full disk.
struct FileSizeLimit {
  rlimit Saved{};
  struct sigaction SavedAction {};
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &Saved);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &SavedAction);
    const rlimit limit = {bytes, Saved.rlim_max};
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &Saved);
    ::sigaction(SIGXFSZ, &SavedAction, nullptr);
  }
};

TEST(ExportSafety, AFailedWriteRemovesItsFileAndKeepsTheExistingOne) {
  const Recording recording = MovingRecording(20000);
  for (const Exporter& exporter : Exporters()) {
    SCOPED_TRACE(exporter.Name);
    TempFolder dir("telvane_safety");
    const fs::path path = dir.Path / "take.out";
    WriteFile(path, "the previous export\r\n");
    Result<Exported> result = Exported{};
    {
      FileSizeLimit limit(256 * 1024);
      result = exporter.Run(recording, path.string(), nullptr);
    }
    EXPECT_FALSE(result.Ok);
    EXPECT_FALSE(result.Cancelled);
    EXPECT_EQ(result.Error, std::strerror(EFBIG));
    EXPECT_EQ(ReadFileBytes(path), "the previous export\r\n");
    EXPECT_EQ(Names(dir.Path), std::vector<std::string>{"take.out"});
  }
}

// A full disk: a 64 KiB tmpfs mounted in a mount namespace of a child
// process of its own, where the system allows it.
TEST(ExportSafety, AFullDiskRemovesTheFileAndKeepsTheExistingOne) {
  constexpr int kNotAllowed = 77;
  const Recording recording = MovingRecording(20000);
  for (const Exporter& exporter : Exporters()) {
    SCOPED_TRACE(exporter.Name);
    TempFolder dir("telvane_safety");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::unshare(CLONE_NEWNS) != 0 ||
          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tmpfs", dir.Path.c_str(), "tmpfs", 0, "size=64k") != 0) {
        ::_exit(kNotAllowed);
      }
      const fs::path path = dir.Path / "take.out";
      WriteFile(path, "the previous export\r\n");
      const Result<Exported> result = exporter.Run(recording, path.string(), nullptr);
      const bool kept = !result.Ok && result.Error == std::strerror(ENOSPC) &&
                        ReadFileBytes(path) == "the previous export\r\n" &&
                        Names(dir.Path) == std::vector<std::string>{"take.out"};
      ::_exit(kept ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNotAllowed) GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the export failed otherwise or left files behind";
  }
}

TEST(ExportSafety, ACancelledExportLeavesNothingAndKeepsTheExistingFile) {
  const Recording recording = MovingRecording(216000);
  for (const Exporter& exporter : Exporters()) {
    for (const bool beforeStart : {true, false}) {
      SCOPED_TRACE(std::string(exporter.Name) + (beforeStart ? ", before start" : ", midway"));
      TempFolder dir("telvane_safety");
      const fs::path existing = dir.Path / "existing.out";
      const fs::path fresh = dir.Path / "fresh.out";
      WriteFile(existing, "keep me");
      for (const fs::path& path : {existing, fresh}) {
        ExportControl control;
        control.Cancel = beforeStart;
        Result<Exported> result = Exported{};
        std::thread exporting([&] { result = exporter.Run(recording, path.string(), &control); });
        while (!beforeStart && control.SamplesDone.load() == 0) std::this_thread::yield();
        control.Cancel = true;
        exporting.join();
        EXPECT_FALSE(result.Ok);
        EXPECT_TRUE(result.Cancelled);
        EXPECT_EQ(result.Error, kCancelledReason);
        EXPECT_LT(control.SamplesDone.load(), recording.size());
      }
      EXPECT_EQ(ReadFileBytes(existing), "keep me");
      EXPECT_EQ(Names(dir.Path), std::vector<std::string>{"existing.out"});
    }
  }
}

// A killed export cannot remove its temporary file; the next export to that
// folder recognises it by its name and its process being gone, and removes
// it. Temporary files of live processes and other hidden files stay.
TEST(ExportSafety, TheNextExportRemovesWhatAKilledExportLeft) {
  TempFolder dir("telvane_safety");
  // A process that has certainly ended: a child already waited for.
  const pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone);
  const std::string alive = std::to_string(getppid());
  const std::vector<std::string> left = {".take.csv." + dead + ".0.3fa2c1.part",
                                         ".other.dae." + dead + ".12.0.part"};
  const std::vector<std::string> kept = {".take.csv." + alive + ".0.3fa2c1.part",
                                         ".notes." + dead + ".part", ".hidden", "take.csv.part",
                                         ".x." + dead + ".1.zz.part"};
  for (const auto* names : {&left, &kept}) {
    for (const std::string& name : *names) WriteFile(dir.Path / name, "partial");
  }
  ASSERT_TRUE(ExportCsv(MovingRecording(10), (dir.Path / "out.csv").string()).Ok);
  std::vector<std::string> expected = kept;
  expected.push_back("out.csv");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir.Path), expected);
}

TEST(ExportSafety, ProgressReachesTheSampleCount) {
  for (const Exporter& exporter : Exporters()) {
    for (const std::size_t samples : {0, 1, 40000}) {
      SCOPED_TRACE(std::string(exporter.Name) + ", " + std::to_string(samples) + " samples");
      TempFolder dir("telvane_safety");
      ExportControl control;
      const Result<Exported> result =
          exporter.Run(MovingRecording(samples), (dir.Path / "out").string(), &control);
      ASSERT_TRUE(result.Ok) << result.Error;
      EXPECT_EQ(result.Value.Samples, samples);
      EXPECT_EQ(control.SamplesDone.load(), samples);
      EXPECT_EQ(Names(dir.Path), std::vector<std::string>{"out"});
    }
  }
}

// The blocks are formatted side by side but written in order: one thread
// and several write the same bytes, over several runs of keys and blocks,
// and over a take so short that blocks reading each other's work lie close
// together.
TEST(ExportSafety, FormattingThreadsDoNotChangeTheBytes) {
  for (const std::size_t samples : {5, 70001}) {
    const Recording recording = MovingRecording(samples);
    for (const Exporter& exporter : Exporters()) {
      SCOPED_TRACE(std::string(exporter.Name) + ", " + std::to_string(samples) + " samples");
      TempFolder dir("telvane_safety");
      SetFormattingThreads(1);
      const Result<Exported> alone =
          exporter.Run(recording, (dir.Path / "alone").string(), nullptr);
      SetFormattingThreads(3);
      const Result<Exported> together =
          exporter.Run(recording, (dir.Path / "together").string(), nullptr);
      SetFormattingThreads(0);
      ASSERT_TRUE(alone.Ok && together.Ok);
      const std::string text = ReadFileBytes(dir.Path / "alone");
      EXPECT_GT(text.size(), samples * 100);
      EXPECT_TRUE(text == ReadFileBytes(dir.Path / "together"));
    }
  }
}

// A replaced file keeps its permissions; a link keeps pointing at the file,
// which is replaced.
TEST(ExportSafety, AReplacedFileKeepsItsModeAndItsLinks) {
  const Recording recording = MovingRecording(2);
  for (const Exporter& exporter : Exporters()) {
    SCOPED_TRACE(exporter.Name);
    TempFolder dir("telvane_safety");
    const fs::path target = dir.Path / "target.out";
    const fs::path link = dir.Path / "link.out";
    WriteFile(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_symlink(target.filename(), link);
    ASSERT_TRUE(exporter.Run(recording, link.string(), nullptr).Ok);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_GT(fs::file_size(target), 100u);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names(dir.Path), (std::vector<std::string>{"link.out", "target.out"}));
  }
}

}  // namespace

}  // namespace telvane
