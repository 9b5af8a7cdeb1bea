// Opening a 216,000-sample take (40 minutes at 90 Hz) into the recorder, as
// the Playback window's "Open" and --open do; the target is 0.3 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "capture/recorder.h"
#include "takes/record_codec.h"
#include "takes/take_file.h"
#include "takes/take_loading.h"
#include "tests/support/temp_folder.h"

namespace telvane {

namespace {

constexpr std::size_t kTakeSamples = 216000;

// Returns an empty path when the folder could not be made or the take could not be written, and
// BM_OpenTake skips on that. 216,000 samples at 90 Hz span 2,400 s, the 40 minutes named above;
// the head height rises by 1e-6 per sample so that no two samples are alike.
std::string WriteLongTake(const TempFolder& folder) {
  if (folder.Path.empty()) return {};
  const std::string path = folder / "long.telvane";
  std::vector<TrackingSample> samples(kTakeSamples);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i].Time = static_cast<float>(i) / 90.0f;
    samples[i].TrackingState.HeadPose.ThePose.Position.y = 1.6f + static_cast<float>(i) * 1e-6f;
    samples[i].TrackerCount = 4;
  }
  TakeInfo info;
  info.ProgramVersion = "bench";
  if (!WriteTake(path, info, samples).Error.empty()) return {};
  return path;
}

void BM_OpenTake(benchmark::State& state) {
  const TempFolder folder("telvane-take-open-bench");
  const std::string path = WriteLongTake(folder);
  if (path.empty()) {
    state.SkipWithError("cannot write the take");
    return;
  }
  // The file's size is read once, outside the timed loop, and only feeds the counters.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  std::fseek(file, 0, SEEK_END);
  const double fileBytes = static_cast<double>(std::ftell(file));
  std::fclose(file);
  for (auto _ : state) {
    // A fresh recorder each iteration, so every load goes into newly created storage as a first
    // "Open" does.
    Recorder recorder = CreateRecorder();
    TakeInfo info;
    const Result<TakeRead> read = LoadTakeInto(path, recorder, info);
    // A load that succeeds but yields a different sample count also ends the run.
    if (!read.Ok || recorder.Samples.size() != kTakeSamples) {
      state.SkipWithError(read.Error.c_str());
      break;
    }
    benchmark::DoNotOptimize(recorder.Samples.data());
  }
  state.counters["file_MiB"] = fileBytes / (1024.0 * 1024.0);
  // File bytes per byte of raw sample records, e.g. 0.5 would mean the file is half the raw size.
  state.counters["file_per_raw_sample_bytes"] =
      fileBytes / static_cast<double>(kTakeSamples * SampleRecordSize());
}

BENCHMARK(BM_OpenTake)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

}  // namespace telvane

BENCHMARK_MAIN();
