// Resident memory that creating the Recorder costs. Its storage for 216,000
// samples is reserved but unwritten, so creation must stay small (at most
// 8 MB); recording makes only the written samples resident.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "capture/recorder.h"

namespace telvane {

namespace {

// Resident set size of this process in kibibytes, from /proc/self/status.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    long kib = 0;
    if (std::sscanf(line.c_str(), "VmRSS: %ld kB", &kib) == 1) return kib;
  }
  return -1;
}

template <typename Create>
void MeasureCreation(benchmark::State& state, Create create) {
  double increaseKiB = 0.0;
  for (auto _ : state) {
    const long before = ResidentKiB();
    auto made = create();
    benchmark::DoNotOptimize(made);
    const long after = ResidentKiB();
    increaseKiB = static_cast<double>(after - before);
  }
  state.counters["rss_increase_KiB"] = increaseKiB;
  state.counters["samples_MiB"] =
      static_cast<double>(kInitialRecordingSamples * sizeof(TrackingSample)) / (1024.0 * 1024.0);
}

// As the program holds it: created, then moved into a longer-lived record.
void CreateRecorderResidentMemory(benchmark::State& state) {
  MeasureCreation(state, [] {
    Recorder held;
    held = CreateRecorder();
    return held;
  });
}

// Recording into the created storage makes only the written samples resident.
void RecordingOneMinuteResidentMemory(benchmark::State& state) {
  MeasureCreation(state, [] {
    Recorder recorder = CreateRecorder();
    Clear(recorder);
    TrackingSample sample{};
    for (int frame = 0; frame < 90 * 60; ++frame) {
      sample.Time = static_cast<float>(frame) / 90.0f;
      AppendSample(recorder, sample);
    }
    return recorder;
  });
}

}  // namespace

BENCHMARK(CreateRecorderResidentMemory)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordingOneMinuteResidentMemory)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace telvane

BENCHMARK_MAIN();
