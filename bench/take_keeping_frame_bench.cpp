// Whole frames without a window while recording, with the take kept on disk
// (kept:1, the window's way) or not (kept:0): the take writer's disk work is
// on its own thread and must not show in the frame's time.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/shell/app_state.h"
#include "app/shell/frame_windows.h"
#include "capture/recorder.h"
#include "runtime/virtual/virtual_headset.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/inline_capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_session.h"

namespace telvane {

namespace {

constexpr double kFrameSeconds = 1.0 / 90.0;

// As the frame loop makes a frame between its platform calls, with the
// capture side's work for the frame (done on its own thread in the program)
// counted in.
void DrawFrame(AppState& app, InlineCapture& capture) {
  ServeInlineCapture(capture, kFrameSeconds);
  ImGui::NewFrame();
  DrawFrameWindows(app, &capture.Shared, kFrameSeconds, DialogOwner{});
  ImGui::Render();
}

void MeasureFrames(benchmark::State& state, bool recording, bool kept) {
  double clock = 0.0;
  ovrSession session = OpenVirtualSession(VirtualHeadsetScenario{}, clock);
  if (session == nullptr) {
    state.SkipWithError("the virtual headset did not start");
    CloseVirtualSession(session);
    return;
  }

  ImGuiHarness harness;
  StartHarness(harness);
  auto app = std::make_unique<AppState>();
  app->Recorder = CreateRecorder();
  app->HeadsetWindowState.HudMode = ovr_GetInt(session, OVR_PERF_HUD_MODE, 0);
  app->Playback.CaptureRate = 90.0;
  auto capture = std::make_unique<InlineCapture>();
  StartInlineCapture(*capture, session, 90.0);
  for (int i = 0; i < 10; ++i) DrawFrame(*app, *capture);  // windows fit themselves
  const TempFolder folder("telvane-frame-bench");
  if (kept) app->Takes.Folder = folder.Path.string();
  if (recording) {
    Clear(app->Recorder);
    app->Recorder.Mode = RecorderMode::Recording;
  }

  for (auto _ : state) {
    clock += kFrameSeconds;  // the devices move from frame to frame
    SetVirtualHeadsetClock(clock);
    DrawFrame(*app, *capture);
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }

  FinishAllTakes(app->Takes);
  StopHarness(harness);
  CloseVirtualSession(session);
}

void RecordingFrame(benchmark::State& state) { MeasureFrames(state, true, state.range(0) != 0); }

}  // namespace

BENCHMARK(RecordingFrame)
    ->ArgName("kept")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace telvane

BENCHMARK_MAIN();
