// What the OpenXR link adds to a frame, against the real test runtime (the
// one scripts/install-monado.sh builds, with its simulated headset and
// controllers): the runtime operations of one whole frame (capture, and what
// the windows ask the runtime directly). Goal: at most 1 ms per frame.
//
// Runs against XR_RUNTIME_JSON when it is set, else against the runtime built
// in the cache folder this build was configured with.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/shell/app_state.h"
#include "app/shell/frame_windows.h"
#include "capture/tracking_sample.h"
#include "runtime/openxr/openxr_link.h"
#include "runtime/runtime_link.h"
#include "runtime/start_params.h"
#include "runtime/virtual/virtual_link.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/inline_capture.h"
#include "tests/support/temp_folder.h"

namespace telvane {

namespace {

constexpr double kFrameSeconds = 1.0 / 90.0;

// The runtime operations a frame makes, as the capture and the windows ask.
void RuntimeCallsOfAFrame(ovrSession session, TrackingSample& sample) {
  CaptureSample(session, 0.0, sample);
  const ovrHmdDesc desc = ovr_GetHmdDesc(session);
  benchmark::DoNotOptimize(ovr_GetVersionString());
  benchmark::DoNotOptimize(
      ovr_GetFovTextureSize(session, ovrEye_Left, desc.DefaultEyeFov[0], 1.0f));
  benchmark::DoNotOptimize(ovr_GetConnectedControllerTypes(session));
  ovrSessionStatus status{};
  ovr_GetSessionStatus(session, &status);
  for (ovrBoundaryType type : {ovrBoundary_Outer, ovrBoundary_PlayArea}) {
    int count = 0;
    ovr_GetBoundaryGeometry(session, type, nullptr, &count);
    ovrVector3f points[16];
    if (count > 0 && count <= 16) ovr_GetBoundaryGeometry(session, type, points, &count);
  }
  benchmark::DoNotOptimize(sample);
}

struct OpenXrSession {
  ovrSession Session = nullptr;
  bool Ok = false;
};

OpenXrSession StartOpenXr(benchmark::State& state) {
  SelectRuntimeLink(OpenXrRuntimeLink());
  const ovrInitParams params = RuntimeStartParams();
  OpenXrSession started;
  if (OVR_FAILURE(ovr_Initialize(&params))) {
    state.SkipWithError("the OpenXR runtime did not start (see XR_RUNTIME_JSON)");
    return started;
  }
  ovrGraphicsLuid luid{};
  if (OVR_FAILURE(ovr_Create(&started.Session, &luid))) {
    state.SkipWithError("the OpenXR runtime made no session");
    ovr_Shutdown();
    return started;
  }
  started.Ok = true;
  return started;
}

void StopOpenXr(const OpenXrSession& started) {
  ovr_Destroy(started.Session);
  ovr_Shutdown();
  SelectRuntimeLink(VirtualRuntimeLink());
}

void OpenXrRuntimeCallsPerFrame(benchmark::State& state) {
  const OpenXrSession started = StartOpenXr(state);
  if (!started.Ok) return;
  TrackingSample sample{};
  for (auto _ : state) RuntimeCallsOfAFrame(started.Session, sample);
  StopOpenXr(started);
}

// The whole window-less frame on the OpenXR link, to set beside the virtual
// headset's in frame_bench.
void OpenXrWholeFrame(benchmark::State& state) {
  const OpenXrSession started = StartOpenXr(state);
  if (!started.Ok) return;
  ImGuiHarness harness;
  StartHarness(harness);
  auto app = std::make_unique<AppState>();
  app->Recorder = CreateRecorder();
  app->Playback.CaptureRate = 90.0;
  // The capture side's work for each frame (its own thread in the program)
  // counted in.
  auto capture = std::make_unique<InlineCapture>();
  StartInlineCapture(*capture, started.Session, 90.0);
  for (int i = 0; i < 10; ++i) {
    ServeInlineCapture(*capture, kFrameSeconds);
    ImGui::NewFrame();
    DrawFrameWindows(*app, &capture->Shared, kFrameSeconds, DialogOwner{});
    ImGui::Render();
  }
  for (auto _ : state) {
    ServeInlineCapture(*capture, kFrameSeconds);
    ImGui::NewFrame();
    DrawFrameWindows(*app, &capture->Shared, kFrameSeconds, DialogOwner{});
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  StopHarness(harness);
  StopOpenXr(started);
}

double Min(const std::vector<double>& v) {
  double m = v.empty() ? 0.0 : v[0];
  for (double x : v) m = x < m ? x : m;
  return m;
}

// The runtime's environment: its manifest, its headless compositor, the
// simulated devices and a scratch configuration folder.
void PrepareRuntimeEnvironment() {
  const char* manifest = std::getenv("XR_RUNTIME_JSON");
  if (manifest == nullptr || manifest[0] == '\0')
    setenv("XR_RUNTIME_JSON", TELVANE_MONADO_MANIFEST, 1);
  setenv("XRT_COMPOSITOR_NULL", "1", 0);
  setenv("SIMULATED_ENABLE", "1", 0);
  setenv("XRT_LOG", "error", 0);
  static const TempFolder config("telvane-openxr-bench-config");
  setenv("XDG_CONFIG_HOME", config.Path.c_str(), 1);
}

}  // namespace

BENCHMARK(OpenXrRuntimeCallsPerFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Min)
    ->ReportAggregatesOnly(true);
BENCHMARK(OpenXrWholeFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Min)
    ->ReportAggregatesOnly(true);

}  // namespace telvane

int main(int argc, char** argv) {
  telvane::PrepareRuntimeEnvironment();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
