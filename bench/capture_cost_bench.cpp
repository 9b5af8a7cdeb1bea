// Processor time the capture thread costs at 1000 Hz with the virtual
// headset, recording: the thread's own processor seconds per second of
// capture, as a share of one core (goal: at most 3 %). Each round records for
// TELVANE_CAPTURE_SECONDS (2) seconds; the minimum and median over
// TELVANE_BENCH_ROUNDS (5) rounds are printed, with the samples taken, the
// points filled late and the gaps. With the argument "openxr" the capture
// runs against the OpenXR runtime of XR_RUNTIME_JSON instead (run it through
// tests/openxr/run_isolated.sh with the Monado build's manifest).
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/thread_clock.h"
#include "capture/capture_thread.h"
#include "runtime/openxr/openxr_link.h"
#include "runtime/runtime_link.h"
#include "runtime/start_params.h"
#include "tests/support/virtual_session.h"

namespace telvane {

namespace {

struct Round {
  double Share = 0.0;  // processor seconds per second of capture
  std::size_t Samples = 0;
  TimingCounts Counts;
};

Round RecordRound(ovrSession session, double rate, int seconds) {
  CaptureThread capture;
  CaptureRequests requests;
  requests.Rate = rate;
  requests.Recording = true;
  requests.RecordingNumber = 1;
  StartCaptureThread(capture, session, requests);
  // Past the start-up (the first runtime state, the storage's first pages).
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double cpuBefore = ThreadSeconds(capture.Thread);
  const auto wallBefore = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double cpuAfter = ThreadSeconds(capture.Thread);
  const auto wallAfter = std::chrono::steady_clock::now();
  StopCaptureThread(capture);
  Round round;
  round.Share =
      (cpuAfter - cpuBefore) / std::chrono::duration<double>(wallAfter - wallBefore).count();
  // No take is kept: the capture side still counts what it recorded.
  round.Samples = capture.Shared->Published.RecordedSamples;
  round.Counts = capture.Shared->Published.RecordedTiming;
  return round;
}

}  // namespace

}  // namespace telvane

int main(int argc, char** argv) {
  using namespace telvane;
  const int rounds = EnvInt("TELVANE_BENCH_ROUNDS", 5);
  const int seconds = EnvInt("TELVANE_CAPTURE_SECONDS", 2);
  const bool openXr = argc > 1 && std::string(argv[1]) == "openxr";
  ovrSession session = nullptr;
  if (openXr) {
    SelectRuntimeLink(OpenXrRuntimeLink());
    const ovrInitParams params = RuntimeStartParams();
    ovrGraphicsLuid luid{};
    if (OVR_FAILURE(ovr_Initialize(&params)) || OVR_FAILURE(ovr_Create(&session, &luid))) {
      std::fprintf(stderr, "the OpenXR runtime did not start (see XR_RUNTIME_JSON)\n");
      return 1;
    }
    // The session runs once the runtime's events have been handled.
    for (int i = 0; i < 50; ++i) {
      ovrSessionStatus status{};
      ovr_GetSessionStatus(session, &status);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  } else {
    session = OpenVirtualSession(VirtualHeadsetScenario{});
  }
  if (session == nullptr) {
    std::fprintf(stderr, "the runtime gave no session\n");
    return 1;
  }
  std::vector<double> shares;
  for (int i = 0; i < rounds; ++i) {
    const Round round = RecordRound(session, 1000.0, seconds);
    shares.push_back(round.Share);
    std::printf("round %d: %.2f %% of one core, %zu samples, %llu late, %llu filled, %llu gaps\n",
                i + 1, 100.0 * round.Share, round.Samples,
                static_cast<unsigned long long>(round.Counts.Late),
                static_cast<unsigned long long>(round.Counts.Filled),
                static_cast<unsigned long long>(round.Counts.Gap));
  }
  std::sort(shares.begin(), shares.end());
  std::printf(
      "capture at 1000 Hz (%s): min %.2f %%, median %.2f %% of one core (goal: at most 3 %%)\n",
      openXr ? "OpenXR" : "virtual headset", 100.0 * shares.front(),
      100.0 * shares[shares.size() / 2]);
  if (openXr) {
    ovr_Destroy(session);
    ovr_Shutdown();
  } else {
    CloseVirtualSession(session);
  }
  return 0;
}
