#include "app/commands/record_command.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "app/commands/stop_request.h"
#include "app/shell/take_description.h"
#include "capture/tracking_sample.h"
#include "runtime/openxr/openxr_link.h"
#include "runtime/ovr_api.h"
#include "runtime/runtime_link.h"
#include "takes/take_database.h"
#include "takes/take_writer.h"

namespace telvane {

namespace {

std::atomic<bool> StopRequested{false};

extern "C" void RequestStop(int) { StopRequested = true; }

// The runtime start the window makes: an invisible client.
ovrInitParams RuntimeParams() {
  ovrInitParams params{};
  params.Flags = ovrInit_Invisible;
  params.RequestedMinorVersion = 26;
  return params;
}

}  // namespace

int RecordTake(const CommandLine& line, const std::atomic<bool>& stop) {
  SelectRuntimeLink(line.Runtime == RuntimeChoice::OpenXr ? OpenXrRuntimeLink()
                                                          : VirtualRuntimeLink());
  const ovrInitParams params = RuntimeParams();
  // A runtime link that cannot start says why itself, in one line.
  if (OVR_FAILURE(ovr_Initialize(&params))) return 1;
  ovrSession session = nullptr;
  ovrGraphicsLuid luid{};
  if (OVR_FAILURE(ovr_Create(&session, &luid)) || session == nullptr) {
    std::fprintf(stderr, "telvane: the runtime gave no session\n");
    ovr_Shutdown();
    return 1;
  }

  TakeInfo info = DescribeTakes();
  info.HmdDesc = ovr_GetHmdDesc(session);
  TakeWriterHandle writer =
      StartTakeWriter({{}, line.OutPath}, info, std::chrono::system_clock::now());

  using Clock = std::chrono::steady_clock;
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / kRecordRate));
  const Clock::time_point start = Clock::now();
  TrackingSample sample{};
  int64_t count = 0;
  for (Clock::time_point next = start;; next += period) {
    std::this_thread::sleep_until(next);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (stop || (line.Seconds && seconds >= *line.Seconds)) break;
    if (TakeStatus(*writer).State == TakeWriterState::NotKept) break;
    // As in the window: the capture leaves the sensor entries behind its
    // count as the previous sample held them.
    CaptureSample(session, seconds, sample);
    AppendToTake(*writer, sample);
    ++count;
  }

  FinishTake(*writer);
  WaitForTake(*writer);
  ovr_Destroy(session);
  ovr_Shutdown();

  const TakeWriterStatus status = TakeStatus(*writer);
  if (status.State != TakeWriterState::Saved) {
    std::fprintf(stderr, "telvane: the take is not kept: %s\n", Printable(status.Reason).c_str());
    return 1;
  }
  if (isatty(STDERR_FILENO)) {
    std::fprintf(stderr, "Recorded %lld samples to %s\n", static_cast<long long>(count),
                 Printable(status.Path).c_str());
  }
  return 0;
}

int RunRecordCommand(const CommandLine& line) {
  InstallStopRequest(RequestStop);
  return RecordTake(line, StopRequested);
}

}  // namespace telvane
