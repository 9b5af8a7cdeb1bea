/*
 * Records a take without a window. It opens a runtime session, places a capture grid at the chosen
 * rate slightly in the future, then loops: it sleeps to the next grid point and lets TakeDuePoints
 * pass the due samples through a sink into the take's writer. The loop ends on a stop request,
 * after the last point asked for, or once the writer reports NotKept. The writer is then finished
 * and waited for, and its final status decides the exit code.
 */
#include "app/commands/record_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/commands/command_session.h"
#include "app/shell/stop_request.h"
#include "app/shell/take_description.h"
#include "capture/capture_grid.h"
#include "capture/capture_rate.h"
#include "capture/tracking_sample.h"
#include "runtime/ovr_api.h"
#include "takes/take_database.h"
#include "takes/take_writer.h"
#include "text/report.h"

namespace telvane {

namespace {

// 20 ms, in nanoseconds.
constexpr int64_t kRecordLeadNanoseconds = 20'000'000;

// Set by the SIGINT/SIGTERM handler and read by the recording loop as its stop flag.
std::atomic<bool> StopRequested{false};

void RequestStop(int) { StopRequested = true; }

}  // namespace

std::string RecordedLine(int64_t samples, double seconds, const std::string& path) {
  // 96 bytes hold the fixed text, any 64-bit count and a seconds figure of ordinary size. snprintf
  // truncates instead of overflowing.
  char text[96];
  std::snprintf(text, sizeof text, "Recorded %lld samples (%.2f s) to ",
                static_cast<long long>(samples), seconds);
  return text + Printable(path);
}

int RecordTake(const CommandLine& line, const std::atomic<bool>& stop, std::FILE* results,
               std::FILE* messages) {
  struct stat named {};
  // A directory at --out is refused before a session is opened. A missing path, or any stat
  // failure, lets recording go on.
  if (::stat(line.OutPath.c_str(), &named) == 0 && S_ISDIR(named.st_mode)) {
    Report(Printable(line.OutPath) + " is a directory; --out names the take file to write");
    return 1;
  }
  const ovrSession session = OpenCommandSession(line);
  if (session == nullptr) return 1;

  // Without --rate, the rate is DefaultCaptureRate of the headset's display refresh rate.
  const double rate =
      line.Rate.value_or(DefaultCaptureRate(ovr_GetHmdDesc(session).DisplayRefreshRate));
  GridCapture capture;
  CalibrateRuntimeClock(session, capture);
  // Point 0 a little ahead, so that starting the take's writer does not make
  // the first points late.
  const int64_t start = MonotonicNanoseconds() + kRecordLeadNanoseconds;
  RestartGrid(capture, rate, start);

  TakeInfo info = DescribeTakes();
  info.HmdDesc = ovr_GetHmdDesc(session);
  info.CaptureRate = rate;
  // The clock origin is stored only when calibration produced a finite one.
  if (std::isfinite(capture.Grid.RuntimeOrigin)) info.ClockOrigin = capture.Grid.RuntimeOrigin;
  TakeWriterHandle writer =
      StartTakeWriter({{}, line.OutPath}, info, std::chrono::system_clock::now());

  if (messages != nullptr && !line.Seconds) {
    std::fprintf(messages, "Recording to %s; press Ctrl+C (or send SIGTERM) to stop\n",
                 Printable(line.OutPath).c_str());
    std::fflush(messages);
  }

  // After the writer's thread started: it keeps the normal priority.
  AskForPromptWakeUps();
  // Points up to and including the one at --seconds.
  const int64_t lastPoint = line.Seconds
                                ? static_cast<int64_t>(std::floor(*line.Seconds * rate + 1e-9))
                                : std::numeric_limits<int64_t>::max();
  int64_t count = 0;
  double lastTime = 0.0;
  // The devices met so far; each sample's states are handed over and let go.
  DeviceTrack devices;
  // Copies the latest capture's devices into the frame and appends the sample. It then clears
  // States and Ends, so each sample carries only its own frame. count and lastTime feed the
  // closing line.
  const SampleSink sink = [&](const TrackingSample& sample, const SampleTiming& timing) {
    AppendDeviceFrame(devices, capture.LastDevices);
    AppendToTake(*writer, sample, timing, devices, 0);
    devices.States.clear();
    devices.Ends.clear();
    ++count;
    lastTime = sample.Time;
  };
  // With --seconds 2 at 90 Hz, lastPoint is floor(180 + 1e-9) = 180, so points 0 to 180 are taken:
  // 181 samples. The 1e-9 keeps a product computed as 179.999... from losing a point. Without
  // --seconds the bound is never reached.
  while (!stop && capture.Grid.Next <= lastPoint) {
    SleepUntilNanoseconds(GridPointNanoseconds(capture.Grid, capture.Grid.Next), stop);
    // A writer already marked NotKept ends the loop before any more points are taken.
    if (TakeStatus(*writer).State == TakeWriterState::NotKept) break;
    TakeDuePoints(capture, session, MonotonicNanoseconds(), sink, lastPoint);
  }

  // The writer is finished and waited for before its status is read; the session is closed after
  // that.
  FinishTake(*writer);
  WaitForTake(*writer);
  CloseCommandSession(session);

  const TakeWriterStatus status = TakeStatus(*writer);
  // Any state other than Saved gives exit code 1. The message depends on whether some samples were
  // committed.
  if (status.State != TakeWriterState::Saved) {
    if (status.Samples > 0) {
      // What was committed stays, readable; the line says how much.
      Report("the take is kept only in part: " + Printable(status.Path) + " holds its first " +
             std::to_string(status.Samples) + (status.Samples == 1 ? " sample (" : " samples (") +
             Printable(status.Reason) + ")");
    } else {
      Report("the take is not kept: " + Printable(status.Reason));
    }
    return 1;
  }
  if (results != nullptr) {
    // lastTime, the Time of the last sample handed to the sink, is shown as the duration.
    std::fprintf(results, "%s\n", RecordedLine(count, lastTime, status.Path).c_str());
  }
  return 0;
}

int RunRecordCommand(const CommandLine& line) {
  // The handler goes in before recording starts, so Ctrl+C during setup also sets the flag.
  InstallStopRequest(RequestStop);
  return RecordTake(line, StopRequested, stdout, stderr);
}

}  // namespace telvane
