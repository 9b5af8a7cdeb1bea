// A long full-body take at 1000 Hz (five trackers, both hands' joints, the
// gaze: 58 device states a sample), written through the take writer as a
// recording writes it, into the scratch folder; then, in interleaved rounds,
// opening it a row at a time (the index of its rows), "telvane info", and
// "telvane export --csv" as a process of its own (its peak resident memory
// from the system). Min and median of each are printed, with the take's size
// per minute. The length is six hours unless given in minutes (first
// argument or TELVANE_BENCH_MINUTES), and is scaled down to what the scratch
// folder's disk holds. TELVANE_BENCH_ROUNDS sets the rounds (5); the program
// is ../telvane beside this benchmark's folder, or TELVANE_PROGRAM.
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/commands/info_command.h"
#include "bench/export_bench_rounds.h"
#include "bench/moving_take.h"
#include "takes/take_reader.h"
#include "takes/take_writer.h"

namespace telvane {
namespace {

namespace fs = std::filesystem;

constexpr double kRate = 1000.0;
constexpr int kTrackers = 5;
// What a minute of this take needs on disk, with room to spare.
constexpr double kBytesPerMinute = 80e6;

DeviceTrack BodyDevices() {
  DeviceTrack track;
  for (int i = 0; i < kTrackers; ++i)
    track.Devices.push_back({DeviceKind::Tracker, -1, -1, "Tracker " + std::to_string(i), "", ""});
  for (int hand = 0; hand < 2; ++hand) {
    for (int joint = 0; joint < kHandJointCount; ++joint)
      track.Devices.push_back({DeviceKind::HandJoint, hand, joint, "joint", "", ""});
  }
  track.Devices.push_back({DeviceKind::Gaze, -1, -1, "eye gaze", "", ""});
  track.States.resize(track.Devices.size());
  track.Ends = {track.States.size()};
  return track;
}

void MoveBody(DeviceTrack& track, double t) {
  for (std::size_t d = 0; d < track.States.size(); ++d) {
    DeviceState& state = track.States[d];
    state.Device = static_cast<uint32_t>(d);
    state.Location.Flags = 15;
    state.Location.Pose = Moving(t, 0.1 * static_cast<double>(d));
    state.Location.LinearVelocity = {static_cast<float>(0.5 * std::cos(t + d)), 0.0f, 0.1f};
    state.Location.Radius = d >= kTrackers ? 0.01f : 0.0f;
  }
}

double FreeBytes(const fs::path& folder) {
  struct statvfs disk {};
  if (statvfs(folder.c_str(), &disk) != 0) return 0.0;
  return static_cast<double>(disk.f_bavail) * static_cast<double>(disk.f_frsize);
}

// Runs the program with args; its wall seconds and peak resident kilobytes.
bool RunProgram(const std::vector<std::string>& args, double& seconds, long& peakKb) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return false;
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  peakKb = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Series {
  std::vector<double> Values;
  void Print(const char* name, const char* unit) const {
    if (Values.empty()) return;
    std::printf("%-34s min %10.1f  med %10.1f  %s\n", name,
                *std::min_element(Values.begin(), Values.end()), bench::Median(Values), unit);
  }
};

int Main(int argc, char** argv) {
  const char* minutesText = argc > 1 ? argv[1] : std::getenv("TELVANE_BENCH_MINUTES");
  double minutes = minutesText != nullptr ? std::atof(minutesText) : 360.0;
  const fs::path folder = bench::ScratchFolder();
  const double fits = FreeBytes(folder) * 0.5 / kBytesPerMinute;
  if (fits < minutes) {
    std::printf("the disk holds about %.0f minutes of this take: scaled down from %.0f\n", fits,
                minutes);
    minutes = std::floor(fits);
  }
  if (minutes < 1.0) return 1;
  const char* programOverride = std::getenv("TELVANE_PROGRAM");
  const std::string program =
      programOverride != nullptr
          ? programOverride
          : (fs::canonical("/proc/self/exe").parent_path().parent_path() / "telvane").string();
  const fs::path take = folder / "long.telvane";
  const auto samples = static_cast<std::size_t>(minutes * 60.0 * kRate);

  // Written as a recording writes it: a sample at a time to the writer,
  // which commits at least every quarter second.
  const auto writeStart = std::chrono::steady_clock::now();
  {
    TakeInfo info;
    info.ProgramVersion = "bench";
    info.CaptureRate = kRate;
    info.ClockOrigin = 0.0;
    TakeWriterHandle writer =
        StartTakeWriter({"", take.string()}, info, std::chrono::system_clock::now());
    DeviceTrack body = BodyDevices();
    for (std::size_t k = 0; k < samples; ++k) {
      const double t = static_cast<double>(k) / kRate;
      TrackingSample s{};
      s.Time = static_cast<float>(t);
      s.TrackingState.HeadPose.ThePose = Moving(t, 2.0);
      s.TrackingState.HandPoses[0].ThePose = Moving(t, 0.0);
      s.TrackingState.HandPoses[1].ThePose = Moving(t, 1.0);
      s.TrackingState.StatusFlags = ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
      s.TrackingState.HandStatusFlags[0] = s.TrackingState.HandStatusFlags[1] =
          s.TrackingState.StatusFlags;
      MoveBody(body, t);
      AppendToTake(*writer, s, {t, 0.0f, 0u}, body, 0);
      // Never more than a few seconds ahead of the disk.
      while (k % 1000 == 0 && PendingSamples(*writer) > 8000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FinishTake(*writer);
    WaitForTake(*writer);
    const TakeWriterStatus status = TakeStatus(*writer);
    if (status.State != TakeWriterState::Saved) {
      std::fprintf(stderr, "the take was not kept: %s\n", status.Reason.c_str());
      return 1;
    }
  }
  const double writeSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - writeStart).count();
  const double bytes = static_cast<double>(fs::file_size(take));
  std::printf("take: %.0f minutes, %zu samples, %.0f MB, %.1f MB per minute, written in %.0f s\n",
              minutes, samples, bytes / 1e6, bytes / 1e6 / minutes, writeSeconds);
  std::fflush(stdout);

  Series open, info, exportSeconds, exportPeak;
  const fs::path csv = folder / "long.csv";
  for (int round = 0; round < bench::Rounds(); ++round) {
    auto start = std::chrono::steady_clock::now();
    const Result<OpenedTake> opened = OpenTakeReader(take.string());
    if (!opened.Ok) {
      std::fprintf(stderr, "%s\n", opened.Error.c_str());
      return 1;
    }
    open.Values.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    double seconds = 0.0;
    long peak = 0;
    if (!RunProgram({program, "info", take.string()}, seconds, peak)) return 1;
    info.Values.push_back(seconds * 1e3);
    fs::remove(csv);
    if (!RunProgram({program, "export", take.string(), "--csv", csv.string()}, seconds, peak))
      return 1;
    exportSeconds.Values.push_back(seconds * 1e3);
    exportPeak.Values.push_back(static_cast<double>(peak) / 1024.0);
    fs::remove(csv);
  }
  open.Print("open (index of the rows)", "ms");
  info.Print("telvane info", "ms");
  exportSeconds.Print("telvane export --csv", "ms");
  exportPeak.Print("telvane export --csv peak memory", "MiB");
  fs::remove_all(folder);
  return 0;
}

}  // namespace
}  // namespace telvane

int main(int argc, char** argv) { return telvane::Main(argc, argv); }
