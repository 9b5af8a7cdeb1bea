#include "app/commands/stream_command.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "app/commands/command_session.h"
#include "app/commands/record_command.h"
#include "app/shell/stop_request.h"
#include "capture/capture_grid.h"
#include "capture/capture_rate.h"
#include "capture/tracking_sample.h"
#include "output/destination.h"
#include "output/osc_format.h"
#include "output/osc_sender.h"
#include "output/take_pacing.h"
#include "takes/take_file.h"
#include "text/count_text.h"
#include "text/printable_text.h"
#include "text/report.h"

namespace telvane {

namespace {

std::atomic<bool> StreamStopRequested{false};

void RequestStreamStop(int) { StreamStopRequested = true; }

int Failed(const std::string& line) {
  Report(line);
  return 1;
}

// Live samples on the capture grid at line.Rate (default: the headset's
// refresh rate) until seconds or stop.
int StreamLive(const CommandLine& line, OscSender& sender, const std::atomic<bool>& stop,
               uint64_t& count) {
  ovrSession session = OpenCommandSession(line);
  if (session == nullptr) return 1;
  const double rate =
      line.Rate.value_or(DefaultCaptureRate(ovr_GetHmdDesc(session).DisplayRefreshRate));
  GridCapture capture;
  CalibrateRuntimeClock(session, capture);
  RestartGrid(capture, rate, MonotonicNanoseconds());
  // Points up to and including the one at --seconds, as record keeps them.
  const int64_t lastPoint = line.Seconds
                                ? static_cast<int64_t>(std::floor(*line.Seconds * rate + 1e-9))
                                : std::numeric_limits<int64_t>::max();
  Result<> sent = Done{};
  const SampleSink sink = [&](const TrackingSample& sample, const SampleTiming&) {
    if (sent.Ok) sent = SendOscFrame(sender, FrameFromSample(sample, &capture.LastDevices));
    if (sent.Ok) ++count;
  };
  while (!stop && sent.Ok && capture.Grid.Next <= lastPoint) {
    SleepUntilNanoseconds(GridPointNanoseconds(capture.Grid, capture.Grid.Next), stop);
    if (stop) break;
    TakeDuePoints(capture, session, MonotonicNanoseconds(), sink, lastPoint);
  }
  CloseCommandSession(session);
  return sent.Ok ? 0 : Failed(sent.Error);
}

int StreamTake(const CommandLine& line, OscSender& sender, const std::atomic<bool>& stop,
               uint64_t& count) {
  Take take;
  const Result<TakeRead> read = ReadTake(*line.StreamTakePath, take);
  if (!read.Ok) return Failed(read.Error);
  const Result<uint64_t> played =
      PlayAtTakeTiming(take.Samples, false, line.Seconds, stop, [&](const TrackingSample& sample) {
        OutputFrame frame = FrameFromSample(sample);
        const auto index = static_cast<std::size_t>(&sample - take.Samples.data());
        AddDeviceStates(frame, take.Devices, FrameStates(take.Devices, index));
        const Result<> sent = SendOscFrame(sender, frame);
        if (sent.Ok) ++count;
        return sent;
      });
  return played.Ok ? 0 : Failed(played.Error);
}

}  // namespace

int StreamSamples(const CommandLine& line, const std::atomic<bool>& stop) {
  const Result<Destination> where = ParseDestination(line.Destination, kOscScheme);
  if (!where.Ok) return Failed(where.Error);
  OscSender sender;
  const Result<> opened = OpenOscSender(sender, where.Value, line.Format);
  if (!opened.Ok) return Failed(opened.Error);
  uint64_t count = 0;
  const int code = line.StreamTakePath ? StreamTake(line, sender, stop, count)
                                       : StreamLive(line, sender, stop, count);
  CloseOscSender(sender);
  if (code == 0) {
    // What went out, as the last line: a stream has no file to show for it.
    std::printf("Sent %s to %s (%s)\n", CountOf(count, "sample", "samples").c_str(),
                PrintableLine(line.Destination, 200).c_str(), OscFormatName(line.Format));
    std::fflush(stdout);
  }
  return code;
}

int RunStreamCommand(const CommandLine& line) {
  InstallStopRequest(RequestStreamStop);
  return StreamSamples(line, StreamStopRequested);
}

}  // namespace telvane
