/*
 * Sends samples as OSC to one destination. The destination is parsed and the sender opened first;
 * then either a take file is played at its own timing, or live samples are taken from the runtime
 * on a capture grid. Both paths turn each sample into a frame for SendOscFrame and stop at the
 * first failed send. The sender is closed once the chosen path returns.
 */
#include "app/commands/stream_command.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "app/commands/command_session.h"
#include "app/commands/record_command.h"
#include "app/shell/stop_request.h"
#include "capture/capture_grid.h"
#include "capture/capture_rate.h"
#include "capture/tracking_sample.h"
#include "output/destination.h"
#include "output/osc_sender.h"
#include "output/take_pacing.h"
#include "takes/take_file.h"
#include "text/report.h"

namespace telvane {

namespace {

// Set by the stop handler and polled by both streaming paths.
std::atomic<bool> StreamStopRequested{false};

void RequestStreamStop(int) { StreamStopRequested = true; }

int Failed(const std::string& line) {
  Report(line);
  return 1;
}

// Live samples on the capture grid at line.Rate (default: the headset's
// refresh rate) until seconds or stop.
int StreamLive(const CommandLine& line, OscSender& sender, const std::atomic<bool>& stop) {
  ovrSession session = OpenCommandSession(line);
  if (session == nullptr) return 1;
  const double rate =
      line.Rate.value_or(DefaultCaptureRate(ovr_GetHmdDesc(session).DisplayRefreshRate));
  GridCapture capture;
  CalibrateRuntimeClock(session, capture);
  RestartGrid(capture, rate, MonotonicNanoseconds());
  // Points up to, not including, the one at --seconds.
  const int64_t lastPoint = line.Seconds
                                ? static_cast<int64_t>(std::ceil(*line.Seconds * rate - 1e-9)) - 1
                                : std::numeric_limits<int64_t>::max();
  // With --seconds 2 at 90 Hz, the bound above is ceil(180 - 1e-9) - 1 = 179. That gives points 0
  // to 179, or 180 samples: one fewer than record takes for the same figures.
  Result<> sent = Done{};
  // After a failed send the sink ignores later samples, keeping the first error for the exit code.
  const SampleSink sink = [&](const TrackingSample& sample, const SampleTiming&) {
    if (sent.Ok) sent = SendOscFrame(sender, FrameFromSample(sample));
  };
  while (!stop && sent.Ok && capture.Grid.Next <= lastPoint) {
    SleepUntilNanoseconds(GridPointNanoseconds(capture.Grid, capture.Grid.Next), stop);
    // Checked again after the sleep, so a stop that came during it takes no more points.
    if (stop) break;
    TakeDuePoints(capture, session, MonotonicNanoseconds(), sink, lastPoint);
  }
  CloseCommandSession(session);
  return sent.Ok ? 0 : Failed(sent.Error);
}

int StreamTake(const CommandLine& line, OscSender& sender, const std::atomic<bool>& stop) {
  Take take;
  const Result<TakeRead> read = ReadTake(*line.StreamTakePath, take);
  if (!read.Ok) return Failed(read.Error);
  // A take is played once, never looped here, and is limited by --seconds when that is given.
  const Result<uint64_t> played = PlayAtTakeTiming(
      take.Samples, false, line.Seconds, stop,
      [&](const TrackingSample& sample) { return SendOscFrame(sender, FrameFromSample(sample)); });
  return played.Ok ? 0 : Failed(played.Error);
}

}  // namespace

int StreamSamples(const CommandLine& line, const std::atomic<bool>& stop) {
  const Result<Destination> where = ParseDestination(line.Destination, kOscScheme);
  if (!where.Ok) return Failed(where.Error);
  OscSender sender;
  const Result<> opened = OpenOscSender(sender, where.Value, line.Format);
  if (!opened.Ok) return Failed(opened.Error);
  // A take path on the command line selects the take; otherwise live samples are streamed.
  const int code =
      line.StreamTakePath ? StreamTake(line, sender, stop) : StreamLive(line, sender, stop);
  CloseOscSender(sender);
  return code;
}

int RunStreamCommand(const CommandLine& line) {
  InstallStopRequest(RequestStreamStop);
  return StreamSamples(line, StreamStopRequested);
}

}  // namespace telvane
