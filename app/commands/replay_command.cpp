/*
 * Replays a take into a remote driver. It parses the destination, reads the whole take, opens the
 * remote feed, then plays the samples at their recorded timing, turning each into a frame. The
 * first step that fails is reported in one line and gives exit code 1. Once playback starts, the
 * feed is closed whatever it returned.
 */
#include "app/commands/replay_command.h"

#include "app/shell/stop_request.h"
#include "output/destination.h"
#include "output/remote_feed.h"
#include "output/take_pacing.h"
#include "output/timely_scheduling.h"
#include "takes/take_file.h"
#include "text/report.h"

namespace telvane {

namespace {

// How long to wait for the remote driver to accept the connection.
constexpr double kReplayConnectSeconds = 2.0;

std::atomic<bool> ReplayStopRequested{false};

void RequestReplayStop(int) { ReplayStopRequested = true; }

int Failed(const std::string& line) {
  Report(line);
  return 1;
}

}  // namespace

int ReplayTake(const CommandLine& line, const std::atomic<bool>& stop) {
  const Result<Destination> where = ParseDestination(line.Destination, kMonadoRemoteScheme);
  if (!where.Ok) return Failed(where.Error);
  Take take;
  const Result<TakeRead> read = ReadTake(line.TakePath, take);
  if (!read.Ok) return Failed(read.Error);
  RemoteFeed feed;
  const Result<> opened = OpenRemoteFeed(feed, where.Value, kReplayConnectSeconds);
  if (!opened.Ok) return Failed(opened.Error);
  // Records leave at the take's times even on a busy machine, where allowed.
  RequestTimelyScheduling();
  const Result<uint64_t> played = PlayAtTakeTiming(
      take.Samples, line.Loop, std::nullopt, stop,
      [&](const TrackingSample& sample) { return FeedRemoteFrame(feed, FrameFromSample(sample)); });
  CloseRemoteFeed(feed);
  return played.Ok ? 0 : Failed(played.Error);
}

int RunReplayCommand(const CommandLine& line) {
  InstallStopRequest(RequestReplayStop);
  return ReplayTake(line, ReplayStopRequested);
}

}  // namespace telvane
