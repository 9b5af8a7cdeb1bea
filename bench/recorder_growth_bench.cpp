// The slowest single append of a recording that outgrows its initial storage:
// one frame of the frame loop appends one sample, so this is the longest a
// frame waits for the recorder. The target is far below 50 ms. The growth
// that a standard vector makes (a new block and a copy of every sample) is
// shown for comparison.
//
// Each iteration records 216,000 + 24,000 samples (the one growth happens at
// the 216,001st). Each append is timed on the wall clock and on the thread's
// processor clock; the benchmark's time is the iteration's slowest append in
// processor time, which counts the append's own work (page faults and system
// calls included) but not the time a busy machine leaves the thread waiting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <thread>
#include <vector>

#include "capture/recorder.h"

namespace telvane {

namespace {

constexpr std::size_t kAppends = kInitialRecordingSamples + 24000;

using Clock = std::chrono::steady_clock;

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

TrackingSample SampleFor(std::size_t frame) {
  TrackingSample sample{};
  sample.Time = static_cast<float>(frame) / 90.0f;
  sample.RemoteButtons = static_cast<uint32_t>(frame);
  return sample;
}

struct AppendTimes {
  double WorstCpuSeconds = 0.0;
  double WorstWallSeconds = 0.0;
  // The append that found the storage full.
  double GrowthCpuSeconds = 0.0;
  double GrowthWallSeconds = 0.0;
};

template <typename Append>
AppendTimes TimeAppends(Append append) {
  AppendTimes times;
  for (std::size_t k = 0; k < kAppends; ++k) {
    const TrackingSample sample = SampleFor(k);
    const Clock::time_point wallStart = Clock::now();
    const double cpuStart = ThreadSeconds();
    append(sample);
    const double cpu = ThreadSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    times.WorstCpuSeconds = std::max(times.WorstCpuSeconds, cpu);
    times.WorstWallSeconds = std::max(times.WorstWallSeconds, wall);
    if (k == kInitialRecordingSamples) {
      times.GrowthCpuSeconds = cpu;
      times.GrowthWallSeconds = wall;
    }
  }
  return times;
}

void Report(benchmark::State& state, const std::vector<AppendTimes>& runs) {
  AppendTimes worst;
  for (const AppendTimes& run : runs) {
    worst.WorstCpuSeconds = std::max(worst.WorstCpuSeconds, run.WorstCpuSeconds);
    worst.WorstWallSeconds = std::max(worst.WorstWallSeconds, run.WorstWallSeconds);
    worst.GrowthCpuSeconds = std::max(worst.GrowthCpuSeconds, run.GrowthCpuSeconds);
    worst.GrowthWallSeconds = std::max(worst.GrowthWallSeconds, run.GrowthWallSeconds);
  }
  state.counters["worst_cpu_ms"] = worst.WorstCpuSeconds * 1e3;
  state.counters["worst_wall_ms"] = worst.WorstWallSeconds * 1e3;
  state.counters["growth_cpu_ms"] = worst.GrowthCpuSeconds * 1e3;
  state.counters["growth_wall_ms"] = worst.GrowthWallSeconds * 1e3;
  state.counters["over_50ms_cpu"] = worst.WorstCpuSeconds > 0.050 ? 1 : 0;
}

// As the frame loop records: the created recorder, "Record", then appends.
void RecorderWorstAppendAcrossGrowth(benchmark::State& state) {
  std::vector<AppendTimes> runs;
  for (auto _ : state) {
    Recorder recorder = CreateRecorder();
    Clear(recorder);
    const AppendTimes times =
        TimeAppends([&recorder](const TrackingSample& s) { AppendSample(recorder, s); });
    state.SetIterationTime(times.WorstCpuSeconds);
    runs.push_back(times);
    benchmark::DoNotOptimize(recorder.Samples.data());
  }
  Report(state, runs);
}

// The same while an export reads the first half of the recording on another
// thread, as a long export does while recording goes on.
void RecorderWorstAppendWhileAnExportReads(benchmark::State& state) {
  std::vector<AppendTimes> runs;
  for (auto _ : state) {
    Recorder recorder = CreateRecorder();
    for (std::size_t k = 0; k < kInitialRecordingSamples / 2; ++k) {
      AppendSample(recorder, SampleFor(k));
    }
    RecordingView view = ViewRecording(recorder);
    std::thread exporter([view = std::move(view)] {
      uint64_t sum = 0;
      for (int pass = 0; pass < 20; ++pass) {
        for (const TrackingSample& s : view.Samples) sum += s.RemoteButtons;
      }
      benchmark::DoNotOptimize(sum);
    });
    // "Record": the viewed recording is left to the export.
    Clear(recorder);
    const AppendTimes times =
        TimeAppends([&recorder](const TrackingSample& s) { AppendSample(recorder, s); });
    exporter.join();
    state.SetIterationTime(times.WorstCpuSeconds);
    runs.push_back(times);
  }
  Report(state, runs);
}

// For comparison: a standard vector of the same capacity that grows by half,
// moving every sample to new storage.
void StandardVectorWorstAppendAcrossGrowth(benchmark::State& state) {
  std::vector<AppendTimes> runs;
  for (auto _ : state) {
    std::vector<TrackingSample> samples;
    samples.reserve(kInitialRecordingSamples);
    const AppendTimes times = TimeAppends([&samples](const TrackingSample& s) {
      if (samples.size() == samples.capacity()) samples.reserve(samples.capacity() * 3 / 2);
      samples.push_back(s);
    });
    state.SetIterationTime(times.WorstCpuSeconds);
    runs.push_back(times);
    benchmark::DoNotOptimize(samples.data());
  }
  Report(state, runs);
}

}  // namespace

BENCHMARK(RecorderWorstAppendAcrossGrowth)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RecorderWorstAppendWhileAnExportReads)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(StandardVectorWorstAppendAcrossGrowth)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace telvane

BENCHMARK_MAIN();
