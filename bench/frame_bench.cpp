// One whole frame. WholeFrame, without a window: the recorder's update from
// the virtual headset, every window, and the library's render into draw data;
// goal: a median of at most 200 microseconds. WholeFrameDrawnAndPresented,
// with a real window (needs a display, e.g. Xvfb): the same frame at
// 1280 x 800 in the default layout, drawn by the OpenGL driver and presented,
// in processor time of the whole process (the driver's threads included);
// with partial:1 as the program presents where the swap does not wait for a
// vertical blank (only the changed tiles drawn and shown), with partial:0
// whole and swapped.
// SceneFullBody makes presented frames of the full-body scenario moving with
// 10 s of trails, with the Scene window shown (scene:1) and hidden (scene:0):
// the Scene's own cost, its drawing by the OpenGL driver included.
// WholeFrameFullBody makes whole frames with the full-body scenario (5
// trackers, both hands' joints, the gaze) with the Devices window shown
// (devices:1) and hidden (devices:0): the window's own cost.
// WholeFrameWhileExporting makes the same frames as WholeFrameWithRecording
// while exports of a 216,000-sample recording run one after another on the
// export worker: the frame's own (thread) processor time should not move.
// The comparison with the library's own example program is
// bench/imgui_example_compare.sh.
#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/present/frame_present.h"
#include "app/present/graphics.h"
#include "app/present/scene_renderer.h"
#include "app/shell/app_state.h"
#include "app/shell/frame_windows.h"
#include "app/shell/heap_settings.h"
#include "app/shell/scene_view.h"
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

// Samples of a recording as the virtual headset would give them.
void FillRecording(Recorder& recorder, std::size_t count) {
  TrackingSample sample{};
  for (std::size_t i = 0; i < count; ++i) {
    sample.Time = static_cast<float>(static_cast<double>(i) * kFrameSeconds);
    sample.TrackingState.HeadPose.ThePose.Orientation.w = 1.0f;
    AppendSample(recorder, sample);
  }
}

// Keeps an export running: asks for the next one as soon as the last ended.
void KeepExporting(AppState& app, const std::string& path) {
  if (app.Exports.Job == nullptr && app.Playback.Request.Kind == FileRequestKind::None) {
    app.Playback.Request = FileRequest{FileRequestKind::Csv, path};
  }
}

// Whole frames; with `recorded` samples in the recording, and with exports of
// it running one after another when `exporting`; of the scenario, with the
// Devices window hidden unless devicesShown.
void RunFrames(benchmark::State& state, std::size_t recorded, bool exporting,
               const VirtualHeadsetScenario& scenario = {}, bool devicesShown = true) {
  double clock = 0.0;
  ovrSession session = OpenVirtualSession(scenario, clock);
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
  if (!devicesShown) SetShown(app->Windows, "Devices", false);
  auto capture = std::make_unique<InlineCapture>();
  StartInlineCapture(*capture, session, 90.0);
  const TempFolder folder("telvane-frame-bench");
  const std::string exportPath = folder / "export.csv";
  FillRecording(app->Recorder, recorded);
  for (int i = 0; i < 10; ++i) DrawFrame(*app, *capture);  // windows fit themselves

  std::int64_t exports = 0;
  for (auto _ : state) {
    clock += kFrameSeconds;  // the devices move from frame to frame
    SetVirtualHeadsetClock(clock);
    if (exporting) {
      if (app->Playback.ExportLine.rfind("Export failed", 0) == 0) {
        state.SkipWithError(app->Playback.ExportLine.c_str());
        break;
      }
      if (app->Exports.Job == nullptr) ++exports;
      KeepExporting(*app, exportPath);
    }
    DrawFrame(*app, *capture);
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  if (exporting) state.counters["exports"] = static_cast<double>(exports);

  EndExportRequests(app->Exports);
  StopHarness(harness);
  CloseVirtualSession(session);
}

// Frames drawn by the OpenGL driver and presented in a real window of
// 1280 x 800, the default layout; partial as the program presents where the
// swap does not wait. With sceneShown the Scene window is shown and its
// picture drawn whenever it changed, after warmUp frames (the trails fill).
void RunPresentedFrames(benchmark::State& state, bool partial,
                        const VirtualHeadsetScenario& scenario, bool sceneShown, int warmUp,
                        float trailSeconds) {
  KeepFreedHeapMemory();  // as the program does at start
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no display (run under Xvfb)");
    return;
  }
  SetGraphicsAttributes();
  SDL_Window* window = SDL_CreateWindow("Telvane frame bench", 0, 0, 1280, 800, SDL_WINDOW_OPENGL);
  GraphicsDevice graphics;
  if (window == nullptr || !CreateGraphics(window, graphics)) {
    state.SkipWithError("no OpenGL window");
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
    return;
  }
  SDL_GL_SetSwapInterval(0);  // measure the work, not the wait for a vertical blank

  double clock = 0.0;
  ovrSession session = OpenVirtualSession(scenario, clock);
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // the default layout, as on a first start
  ImGui_ImplSDL2_InitForOpenGL(window, graphics.Context);
  ImGui_ImplOpenGL3_Init(nullptr);
  ImGui::StyleColorsDark();
  auto app = std::make_unique<AppState>();
  app->Recorder = CreateRecorder();
  app->Playback.CaptureRate = 90.0;
  app->Scene.TrailSeconds = trailSeconds;
  if (!sceneShown) SetShown(app->Windows, kSceneWindowName, false);
  SceneRenderer renderer;
  ConnectSceneRenderer(app->Scene, renderer, CreateSceneRenderer(renderer));
  auto capture = std::make_unique<InlineCapture>();
  StartInlineCapture(*capture, session, 90.0);
  FramePresenting presenting = CreateFramePresenting(window, nullptr);

  const auto frame = [&] {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) ImGui_ImplSDL2_ProcessEvent(&event);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ServeInlineCapture(*capture, kFrameSeconds);
    DrawFrameWindows(*app, &capture->Shared, kFrameSeconds, DialogOwner{});
    ServeScenePicture(app->Scene, renderer, std::string());
    ImGui::Render();
    DrawAndPresent(presenting, window, *ImGui::GetDrawData(), app->ClearColor, partial);
  };
  for (int i = 0; i < warmUp; ++i) {
    clock += kFrameSeconds;
    SetVirtualHeadsetClock(clock);
    frame();
  }
  for (auto _ : state) {
    clock += kFrameSeconds;
    SetVirtualHeadsetClock(clock);
    frame();
  }
  glFinish();

  ReleaseSceneRenderer(renderer);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  app.reset();
  CloseVirtualSession(session);
  ReleaseGraphics(graphics);
  SDL_DestroyWindow(window);
  SDL_Quit();
}

void WholeFrameDrawnAndPresented(benchmark::State& state) {
  RunPresentedFrames(state, state.range(0) != 0, VirtualHeadsetScenario{}, true, 10,
                     kDefaultTrailSeconds);
}

// The full body moving, with 10 s of trails at 90 frames a second, the Scene
// shown (scene:1) and hidden (scene:0): the Scene's own processor time per
// frame, its picture's drawing by the driver included.
void SceneFullBody(benchmark::State& state) {
  const Result<VirtualHeadsetScenario> loaded =
      LoadScenarioFile(TELVANE_SOURCE_DIR "/runtime/virtual/scenarios/full-body.json");
  if (!loaded.Ok) {
    state.SkipWithError(loaded.Error.c_str());
    return;
  }
  RunPresentedFrames(state, true, loaded.Value, state.range(0) != 0, 900, 10.0f);
}

void WholeFrame(benchmark::State& state) { RunFrames(state, 0, false); }
// The same recording without and with an export running, so that the two
// differ only in the export (and its progress bar in place of the buttons).
void WholeFrameWithRecording(benchmark::State& state) {
  RunFrames(state, kInitialRecordingSamples, false);
}
void WholeFrameWhileExporting(benchmark::State& state) {
  RunFrames(state, kInitialRecordingSamples, true);
}
void WholeFrameFullBody(benchmark::State& state) {
  const Result<VirtualHeadsetScenario> loaded =
      LoadScenarioFile(TELVANE_SOURCE_DIR "/runtime/virtual/scenarios/full-body.json");
  if (!loaded.Ok) {
    state.SkipWithError(loaded.Error.c_str());
    return;
  }
  const VirtualHeadsetScenario& scenario = loaded.Value;
  RunFrames(state, 0, false, scenario, state.range(0) != 0);
}

}  // namespace

BENCHMARK(WholeFrameDrawnAndPresented)
    ->ArgName("partial")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(SceneFullBody)
    ->ArgName("scene")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(WholeFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(WholeFrameWithRecording)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(WholeFrameWhileExporting)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(WholeFrameFullBody)
    ->ArgName("devices")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace telvane

BENCHMARK_MAIN();
