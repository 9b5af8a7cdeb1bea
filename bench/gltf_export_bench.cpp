// Speed of the glTF export of a full recording (216,000 samples, four
// sensors, every pose moving), against one large write of the same number of
// bytes into a file of the same folder; and the same with 5 trackers and
// both hands' 52 joints (the virtual headset's body model) as extra devices. Each is run in several
// rounds; the minimum of the rounds is the figure to compare, since other work on the machine only
// ever adds time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/moving_take.h"
#include "capture/tracking_sample.h"
#include "export/gltf_export.h"
#include "export/output_file.h"
#include "runtime/ovr_api.h"
#include "runtime/virtual/body_model.h"
#include "tests/support/temp_folder.h"

namespace telvane {

namespace {

constexpr int kRounds = 15;

const std::vector<TrackingSample>& Recording() { return MovingTake(); }

ovrHmdDesc Headset() {
  ovrHmdDesc hmd{};
  hmd.MaxEyeFov[ovrEye_Left] = ovrFovPort{1.42f, 1.42f, 1.20f, 1.12f};
  return hmd;
}

std::string OutputPath(const char* name) {
  static const TempFolder folder("telvane-gltf-bench");
  return folder / (std::string(name) + ".glb").c_str();
}

size_t ExportSize() {
  static const size_t size = [] {
    const std::string path = OutputPath("gltf-bench-size");
    const Result<Exported> result = ExportGltf(Recording(), Headset(), path, nullptr);
    if (!result.Ok || result.Value.DroppedKeys != 0) {
      std::fprintf(stderr, "the export failed or dropped keys: %s\n", result.Error.c_str());
      std::abort();
    }
    const size_t bytes = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    return bytes;
  }();
  return size;
}

// Five body trackers and both hands' joints for every sample of the take.
const DeviceTrack& Devices() {
  static const DeviceTrack track = [] {
    DeviceTrack devices;
    const PlayRegion region;
    std::vector<VirtualTracker> trackers(5);
    const char* names[5] = {"Waist", "Left foot", "Right foot", "Left elbow", "Right elbow"};
    for (int i = 0; i < 5; ++i) {
      trackers[i].Name = names[i];
      trackers[i].Offset = {0.1f * static_cast<float>(i - 2), -0.5f - 0.25f * (i % 3), 0.0f};
    }
    for (std::size_t k = 0; k < Recording().size(); ++k) {
      const double t = static_cast<double>(k) / 90.0;
      DeviceReadings readings{};
      readings.Count = 5;
      for (int i = 0; i < 5; ++i) {
        std::snprintf(readings.Devices[i].Name, sizeof readings.Devices[i].Name, "%s", names[i]);
        readings.Devices[i].Location = TrackerLocationAt(region, trackers[i], t, true);
      }
      readings.HasHands = true;
      for (int hand = 0; hand < 2; ++hand) {
        readings.Hands[hand].Active = true;
        double curls[5];
        FingerCurlsAt(hand, t, true, curls);
        ovrPoseStatef pose{};
        pose.ThePose = Recording()[k].TrackingState.HandPoses[hand].ThePose;
        HandJointsAt(pose, curls, readings.Hands[hand].Joints);
      }
      AppendDeviceFrame(devices, readings);
    }
    return devices;
  }();
  return track;
}

size_t DevicesExportSize() {
  static const size_t size = [] {
    const std::string path = OutputPath("gltf-bench-devices-size");
    const Result<Exported> result =
        ExportGltf(Recording(), Headset(), path, nullptr, {}, &Devices());
    if (!result.Ok) std::abort();
    const size_t bytes = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    return bytes;
  }();
  return size;
}

double Min(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

void BM_ExportGltf(benchmark::State& state) {
  const std::string path = OutputPath("gltf-bench");
  for (auto _ : state) {
    const Result<Exported> result = ExportGltf(Recording(), Headset(), path, nullptr);
    if (!result.Ok) state.SkipWithError(result.Error.c_str());
  }
  state.counters["MB"] = ExportSize() / 1e6;
  std::filesystem::remove(path);
}

// Writes bytes to path in one call through the exports' own output file.
Result<> WriteWhole(const std::string& path, const std::vector<char>& bytes) {
  OutputFile file;
  if (Result<> opened = OpenOutputFile(file, path); !opened.Ok) return opened;
  if (Result<> written = WriteOutput(file, bytes.data(), bytes.size()); !written.Ok) {
    return written;
  }
  return FinishOutputFile(file);
}

// The floor: a file of the same size written in one call from a buffer that
// is already filled, through the exports' own output file.
void BM_OneLargeWrite(benchmark::State& state) {
  const std::string path = OutputPath("gltf-bench-write");
  const std::vector<char> bytes(ExportSize(), 'x');
  for (auto _ : state) {
    const Result<> written = WriteWhole(path, bytes);
    if (!written.Ok) state.SkipWithError(written.Error.c_str());
  }
  state.counters["MB"] = bytes.size() / 1e6;
  std::filesystem::remove(path);
}

void BM_ExportGltfWithDevices(benchmark::State& state) {
  const std::string path = OutputPath("gltf-bench-devices");
  for (auto _ : state) {
    const Result<Exported> result =
        ExportGltf(Recording(), Headset(), path, nullptr, {}, &Devices());
    if (!result.Ok) state.SkipWithError(result.Error.c_str());
  }
  state.counters["MB"] = DevicesExportSize() / 1e6;
  std::filesystem::remove(path);
}

void BM_OneLargeWriteWithDevices(benchmark::State& state) {
  const std::string path = OutputPath("gltf-bench-devices-write");
  const std::vector<char> bytes(DevicesExportSize(), 'x');
  for (auto _ : state) {
    const Result<> written = WriteWhole(path, bytes);
    if (!written.Ok) state.SkipWithError(written.Error.c_str());
  }
  state.counters["MB"] = bytes.size() / 1e6;
  std::filesystem::remove(path);
}

BENCHMARK(BM_ExportGltf)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRounds)
    ->ComputeStatistics("min", Min)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_OneLargeWrite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRounds)
    ->ComputeStatistics("min", Min)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_ExportGltfWithDevices)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRounds)
    ->ComputeStatistics("min", Min)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_OneLargeWriteWithDevices)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRounds)
    ->ComputeStatistics("min", Min)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace

}  // namespace telvane

// --write-take=PATH writes the benchmark's take as a .glb and exits: the
// input of the Blender import check (bench/gltf_blender_import.sh).
int main(int argc, char** argv) {
  const std::string writeTake = "--write-take=";
  if (argc == 2 && std::string(argv[1]).starts_with(writeTake)) {
    const std::string path = std::string(argv[1]).substr(writeTake.size());
    const telvane::Result<telvane::Exported> result =
        telvane::ExportGltf(telvane::Recording(), telvane::Headset(), path, nullptr);
    if (!result.Ok) std::fprintf(stderr, "%s: %s\n", path.c_str(), result.Error.c_str());
    return result.Ok ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  telvane::Recording();
  telvane::ExportSize();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
