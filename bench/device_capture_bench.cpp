// What the extra devices cost: 5 trackers, both hands' 52 joints and the eye
// gaze captured at 250 Hz with the virtual headset's full-body scenario,
// against the same capture with no extra devices. Rounds of the two
// alternate (TELVANE_BENCH_ROUNDS, 5, each TELVANE_CAPTURE_SECONDS, 2,
// seconds of recording); printed are the capture thread's processor time per
// sample (minimum and median of the rounds) and the take's size per minute of
// recording, from the samples handed to the recording's sink written as a
// take.
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/thread_clock.h"
#include "capture/capture_thread.h"
#include "runtime/virtual/virtual_headset.h"
#include "takes/take_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_session.h"

namespace telvane {

namespace {

constexpr double kRate = 250.0;

struct Round {
  double MicrosecondsPerSample = 0.0;
  double BytesPerMinute = 0.0;
  std::size_t Samples = 0;
  std::size_t States = 0;
};

// What the recording's sink was handed; written on the capture thread only,
// read once it has stopped.
struct Handed {
  std::vector<TrackingSample> Samples;
  std::vector<SampleTiming> Timing;
  DeviceTrack Devices;
};

uint64_t SamplesRecorded(CaptureThread& capture) {
  std::lock_guard lock(capture.Shared->Mutex);
  return capture.Shared->Published.RecordedSamples;
}

Round RecordRound(const VirtualHeadsetScenario& scenario, int seconds) {
  ovrSession session = OpenVirtualSession(scenario);
  auto handed = std::make_shared<Handed>();
  CaptureThread capture;
  CaptureRequests requests;
  requests.Rate = kRate;
  requests.Recording = true;
  requests.RecordingNumber = 1;
  requests.Sinks = std::make_shared<const RecordingSinkSource>([handed](const RecordingStart&) {
    RecordingSink sink;
    sink.Append = [handed](const TrackingSample& sample, const SampleTiming& timing,
                           const DeviceTrack& devices) {
      handed->Samples.push_back(sample);
      handed->Timing.push_back(timing);
      handed->Devices.Devices = devices.Devices;
      AppendStates(handed->Devices, FrameStates(devices, FrameCount(devices) - 1));
    };
    return sink;
  });
  StartCaptureThread(capture, session, requests);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const uint64_t samplesBefore = SamplesRecorded(capture);
  const double cpuBefore = ThreadSeconds(capture.Thread);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double cpuAfter = ThreadSeconds(capture.Thread);
  const uint64_t samplesAfter = SamplesRecorded(capture);
  StopCaptureThread(capture);
  Round round;
  round.Samples = handed->Samples.size();
  round.MicrosecondsPerSample =
      1e6 * (cpuAfter - cpuBefore) / static_cast<double>(samplesAfter - samplesBefore);

  // The take of what was recorded, scaled to a minute.
  const DeviceTrack& devices = handed->Devices;
  round.States = devices.Ends.empty() ? 0 : devices.Ends.back();
  TempFolder folder("telvane-device-bench");
  const std::string path = folder / "take.telvane";
  TakeInfo info;
  info.CaptureRate = kRate;
  if (WriteTake(path, info, handed->Samples, handed->Timing, devices).Error.empty()) {
    round.BytesPerMinute = static_cast<double>(std::filesystem::file_size(path)) * 60.0 * kRate /
                           static_cast<double>(round.Samples);
  }
  CloseVirtualSession(session);
  return round;
}

void Report(const char* what, std::vector<Round> rounds) {
  std::sort(rounds.begin(), rounds.end(), [](const Round& a, const Round& b) {
    return a.MicrosecondsPerSample < b.MicrosecondsPerSample;
  });
  std::vector<double> sizes;
  for (const Round& r : rounds) sizes.push_back(r.BytesPerMinute);
  std::sort(sizes.begin(), sizes.end());
  std::printf(
      "%s: capture min %.1f us, median %.1f us per sample; take %.1f MB per minute "
      "(median), %zu device states per sample\n",
      what, rounds.front().MicrosecondsPerSample, rounds[rounds.size() / 2].MicrosecondsPerSample,
      sizes[sizes.size() / 2] / 1e6,
      rounds.front().Samples == 0 ? 0 : rounds.front().States / rounds.front().Samples);
}

}  // namespace

}  // namespace telvane

int main() {
  using namespace telvane;
  const int rounds = EnvInt("TELVANE_BENCH_ROUNDS", 5);
  const int seconds = EnvInt("TELVANE_CAPTURE_SECONDS", 2);
  const Result<VirtualHeadsetScenario> loaded =
      LoadScenarioFile(TELVANE_SOURCE_DIR "/runtime/virtual/scenarios/full-body.json");
  if (!loaded.Ok) {
    std::fprintf(stderr, "full-body.json: %s\n", loaded.Error.c_str());
    return 1;
  }
  const VirtualHeadsetScenario& fullBody = loaded.Value;
  std::vector<Round> plain;
  std::vector<Round> body;
  for (int i = 0; i < rounds; ++i) {
    plain.push_back(RecordRound(VirtualHeadsetScenario{}, seconds));
    body.push_back(RecordRound(fullBody, seconds));
    std::printf("round %d: %.1f us without, %.1f us with 5 trackers, 52 joints and gaze\n", i + 1,
                plain.back().MicrosecondsPerSample, body.back().MicrosecondsPerSample);
  }
  Report("no extra devices at 250 Hz", plain);
  Report("5 trackers + 52 joints + gaze at 250 Hz", body);
  return 0;
}
