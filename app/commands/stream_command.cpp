#include "app/commands/stream_command.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "app/commands/command_session.h"
#include "app/commands/record_command.h"
#include "capture/tracking_sample.h"
#include "output/destination.h"
#include "output/osc_sender.h"
#include "output/take_pacing.h"
#include "takes/take_file.h"

namespace telvane {

namespace {

std::atomic<bool> StreamStopRequested{false};

extern "C" void RequestStreamStop(int) { StreamStopRequested = true; }

int Failed(const std::string& line) {
  std::fprintf(stderr, "telvane: %s\n", line.c_str());
  return 1;
}

// Live samples at the record rate until seconds or stop.
int StreamLive(const CommandLine& line, OscSender& sender, const std::atomic<bool>& stop) {
  ovrSession session = OpenCommandSession(line);
  if (session == nullptr) return 1;
  using Clock = std::chrono::steady_clock;
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / kRecordRate));
  const Clock::time_point start = Clock::now();
  TrackingSample sample{};
  std::string error;
  for (Clock::time_point next = start;; next += period) {
    std::this_thread::sleep_until(next);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (stop || (line.Seconds && seconds >= *line.Seconds)) break;
    CaptureSample(session, seconds, sample);
    error = SendOscFrame(sender, FrameFromSample(sample));
    if (!error.empty()) break;
  }
  CloseCommandSession(session);
  return error.empty() ? 0 : Failed(error);
}

int StreamTake(const CommandLine& line, OscSender& sender, const std::atomic<bool>& stop) {
  Take take;
  const TakeReadResult read = ReadTake(*line.StreamTakePath, take);
  if (!read.Ok) return Failed(read.Error);
  const PacingResult played = PlayAtTakeTiming(
      take.Samples, false, line.Seconds, stop,
      [&](const TrackingSample& sample) { return SendOscFrame(sender, FrameFromSample(sample)); });
  return played.Error.empty() ? 0 : Failed(played.Error);
}

}  // namespace

int StreamSamples(const CommandLine& line, const std::atomic<bool>& stop) {
  const DestinationResult where = ParseDestination(line.To, kOscScheme);
  if (!where.Ok) return Failed(where.Error);
  OscSender sender;
  const std::string opened = OpenOscSender(sender, where.Where, line.Format);
  if (!opened.empty()) return Failed(opened);
  const int code =
      line.StreamTakePath ? StreamTake(line, sender, stop) : StreamLive(line, sender, stop);
  CloseOscSender(sender);
  return code;
}

int RunStreamCommand(const CommandLine& line) {
  struct sigaction action {};
  action.sa_handler = RequestStreamStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return StreamSamples(line, StreamStopRequested);
}

}  // namespace telvane
