// One whole frame. WholeFrame, without a window: the recorder's update from
// the virtual headset, every window, and the library's render into draw data;
// goal: a median of at most 200 microseconds. WholeFrameDrawnAndPresented,
// with a real window (needs a display, e.g. Xvfb): the same frame at
// 1280 x 800 in the default layout, drawn by the OpenGL driver and presented,
// in processor time of the whole process (the driver's threads included).
// The comparison with the library's own example program is
// bench/imgui_example_compare.sh.
#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>

#include "app/app_state.h"
#include "app/frame_windows.h"
#include "app/graphics.h"
#include "app/heap_settings.h"
#include "capture/recorder.h"
#include "runtime/start_params.h"
#include "runtime/virtual/virtual_headset.h"
#include "tests/support/imgui_harness.h"

namespace telvane {

namespace {

constexpr double kFrameSeconds = 1.0 / 90.0;

// As the frame loop makes a frame between its platform calls.
void DrawFrame(AppState& app, ovrSession session) {
  ImGui::NewFrame();
  DrawFrameWindows(app, session, kFrameSeconds, DialogOwner{});
  ImGui::Render();
}

void WholeFrame(benchmark::State& state) {
  SetVirtualHeadsetScenario(VirtualHeadsetScenario{});
  double clock = 0.0;
  SetVirtualHeadsetClock(clock);
  const ovrInitParams params = RuntimeStartParams();
  if (OVR_FAILURE(ovr_Initialize(&params))) {
    state.SkipWithError("the virtual headset did not start");
    return;
  }
  ovrSession session = nullptr;
  ovrGraphicsLuid luid{};
  ovr_Create(&session, &luid);

  ImGuiHarness harness;
  StartHarness(harness);
  auto app = std::make_unique<AppState>();
  app->Recorder = CreateRecorder();
  app->HeadsetWindowState.HudMode = ovr_GetInt(session, OVR_PERF_HUD_MODE, 0);
  for (int i = 0; i < 10; ++i) DrawFrame(*app, session);  // windows fit themselves

  for (auto _ : state) {
    clock += kFrameSeconds;  // the devices move from frame to frame
    SetVirtualHeadsetClock(clock);
    DrawFrame(*app, session);
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }

  StopHarness(harness);
  ovr_Destroy(session);
  ovr_Shutdown();
  ResetVirtualHeadset();
}

void WholeFrameDrawnAndPresented(benchmark::State& state) {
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

  SetVirtualHeadsetScenario(VirtualHeadsetScenario{});
  double clock = 0.0;
  SetVirtualHeadsetClock(clock);
  ovrInitParams params{ovrInit_Invisible, 26, nullptr, 0, 0};
  ovrSession session = nullptr;
  if (OVR_SUCCESS(ovr_Initialize(&params))) {
    ovrGraphicsLuid luid{};
    ovr_Create(&session, &luid);
  }
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // the default layout, as on a first start
  ImGui_ImplSDL2_InitForOpenGL(window, graphics.Context);
  ImGui_ImplOpenGL3_Init(nullptr);
  ImGui::StyleColorsDark();
  auto app = std::make_unique<AppState>();
  app->Recorder = CreateRecorder();

  const auto frame = [&] {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) ImGui_ImplSDL2_ProcessEvent(&event);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    DrawFrameWindows(*app, session, kFrameSeconds, DialogOwner{});
    ImGui::Render();
    glClearColor(0.45f, 0.55f, 0.60f, 1.00f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window);
  };
  for (int i = 0; i < 10; ++i) frame();
  for (auto _ : state) {
    clock += kFrameSeconds;
    SetVirtualHeadsetClock(clock);
    frame();
  }
  glFinish();

  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  app.reset();
  if (session != nullptr) ovr_Destroy(session);
  ovr_Shutdown();
  ResetVirtualHeadset();
  ReleaseGraphics(graphics);
  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace

BENCHMARK(WholeFrameDrawnAndPresented)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(WholeFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace telvane

BENCHMARK_MAIN();
