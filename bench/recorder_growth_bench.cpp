// The slowest single append of a recording that outgrows its initial storage:
// one frame of the frame loop appends one sample, so this is the longest a
// frame waits for the recorder. The target is far below 50 ms. The growth
// that a standard vector makes (a new block and a copy of every sample) is
// shown for comparison.
//
// Each iteration records 216,000 + 24,000 samples (the one growth happens at
// the 216,001st); the benchmark's time is that iteration's slowest append.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

#include "capture/recorder.h"

namespace telvane {

namespace {

constexpr std::size_t kAppends = kInitialRecordingSamples + 24000;

using Clock = std::chrono::steady_clock;

TrackingSample SampleFor(std::size_t frame) {
  TrackingSample sample{};
  sample.Time = static_cast<float>(frame) / 90.0f;
  sample.RemoteButtons = static_cast<uint32_t>(frame);
  return sample;
}

struct AppendTimes {
  double WorstSeconds = 0.0;
  double GrowthSeconds = 0.0;  // the append that found the storage full
};

template <typename Append>
AppendTimes TimeAppends(Append append) {
  AppendTimes times;
  for (std::size_t k = 0; k < kAppends; ++k) {
    const TrackingSample sample = SampleFor(k);
    const Clock::time_point start = Clock::now();
    append(sample);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    times.WorstSeconds = std::max(times.WorstSeconds, seconds);
    if (k == kInitialRecordingSamples) times.GrowthSeconds = seconds;
  }
  return times;
}

void Report(benchmark::State& state, const std::vector<AppendTimes>& runs) {
  double worst = 0.0, growth = 0.0;
  for (const AppendTimes& run : runs) {
    worst = std::max(worst, run.WorstSeconds);
    growth = std::max(growth, run.GrowthSeconds);
  }
  state.counters["worst_append_ms"] = worst * 1e3;
  state.counters["growth_append_ms"] = growth * 1e3;
  state.counters["frames_over_50ms"] = worst > 0.050 ? 1 : 0;
}

// As the frame loop records: the created recorder, "Record", then appends.
void RecorderWorstAppendAcrossGrowth(benchmark::State& state) {
  std::vector<AppendTimes> runs;
  for (auto _ : state) {
    Recorder recorder = CreateRecorder();
    Clear(recorder);
    const AppendTimes times =
        TimeAppends([&recorder](const TrackingSample& s) { AppendSample(recorder, s); });
    state.SetIterationTime(times.WorstSeconds);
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
    state.SetIterationTime(times.WorstSeconds);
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
    state.SetIterationTime(times.WorstSeconds);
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
