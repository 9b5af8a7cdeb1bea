#include "app/shell.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/app_state.h"
#include "app/dialog_owner.h"
#include "app/event_trace.h"
#include "app/frame_loop.h"
#include "app/frame_pacing.h"
#include "app/frame_timer.h"
#include "app/frame_windows.h"
#include "app/graphics.h"
#include "app/take_description.h"
#include "capture/recorder.h"
#include "panels/save_dialog.h"
#include "runtime/openxr/openxr_link.h"
#include "runtime/runtime_link.h"
#include "takes/take_writer.h"

namespace telvane {

ovrSession RuntimeSession = nullptr;

namespace {

constexpr const char* kTitle = "Telvane";
constexpr const char* kClassEnvVar = "SDL_VIDEO_X11_WMCLASS";
constexpr int kWindowX = 100;
constexpr int kWindowY = 100;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 800;

void ReportStartFailure(const char* what) {
  std::fprintf(stderr, "Telvane: %s: %s\n", what, SDL_GetError());
}

// Without a display SDL falls back on drivers that show nothing; the program
// would then run with no window anyone can see or close. Such a driver is
// only accepted when asked for by name in SDL_VIDEODRIVER.
bool FellBackToInvisibleDriver() {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && asked[0] != '\0') return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr &&
         (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

bool IsMinimised(SDL_Window* window) {
  return (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
}

int DisplayRefreshRate(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

int64_t ReadCounter() { return static_cast<int64_t>(SDL_GetPerformanceCounter()); }

// Sleeps after a frame where presenting does not wait for the vertical blank.
struct LoopPacing {
  VsyncProbe Probe;
  FramePacer Pacer;
  int Rate = 0;              // the rate Pacer was made for; 0 before the first
  int64_t LastFrameEnd = 0;  // 0 when the previous pass made no frame
  int64_t Frequency = 1;
  // Figures for the frame statistics.
  int64_t Frames = 0;
  int64_t FirstFrameEnd = 0;
};

void PaceAfterFrame(LoopPacing& pacing, SDL_Window* window) {
  const int64_t now = ReadCounter();
  const int rate = PacingRate(DisplayRefreshRate(window));
  if (pacing.LastFrameEnd != 0) {
    ObserveFramePeriod(
        pacing.Probe,
        static_cast<double>(now - pacing.LastFrameEnd) / static_cast<double>(pacing.Frequency),
        rate);
  }
  int64_t end = now;
  if (pacing.Probe.Decided && pacing.Probe.NeedsPacing) {
    if (rate != pacing.Rate) {
      pacing.Pacer = CreateFramePacer(rate, pacing.Frequency, now);
      pacing.Rate = rate;
    }
    const int64_t wait = TicksToWait(pacing.Pacer, now);
    if (wait > 0) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(static_cast<int64_t>(
          static_cast<double>(wait) * 1e9 / static_cast<double>(pacing.Frequency))));
      end = ReadCounter();
    }
  }
  pacing.LastFrameEnd = end;
  if (pacing.Frames++ == 0) pacing.FirstFrameEnd = end;
}

void WriteFrameStats(const LoopPacing& pacing, SDL_Window* window) {
  const char* path = std::getenv(kFrameStatsEnvVar);
  if (path == nullptr || path[0] == '\0') return;
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) return;
  const double seconds = static_cast<double>(pacing.LastFrameEnd - pacing.FirstFrameEnd) /
                         static_cast<double>(pacing.Frequency);
  std::fprintf(file, "frames %lld\nseconds %.6f\nrate %d\npacing %d\n",
               static_cast<long long>(pacing.Frames), seconds,
               PacingRate(DisplayRefreshRate(window)),
               pacing.Probe.Decided && pacing.Probe.NeedsPacing ? 1 : 0);
  std::fclose(file);
}

void MakeFrame(AppState& state, SDL_Window* window, const DialogOwner& owner, double seconds,
               LoopPacing& pacing) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  DrawFrameWindows(state, RuntimeSession, seconds, owner);
  ImGui::Render();
  const float* c = state.ClearColor;
  glClearColor(c[0], c[1], c[2], c[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  SDL_GL_SwapWindow(window);
  PaceAfterFrame(pacing, window);
}

void HandleEvent(const SDL_Event& event, SDL_Window* window, const GraphicsDevice& graphics) {
  // The backend's result only says whether it read the event (see
  // event_trace.h): every event goes on to the trace and to our handling.
  ImGui_ImplSDL2_ProcessEvent(&event);
  WriteEventNumber(stdout, event.type);
  if (graphics.Context != nullptr && ResizesViewport(event, IsMinimised(window))) {
    ResizeViewport(window);
  }
}

// Closes what every way out after the window's creation has to close.
void CloseWindow(GraphicsDevice& graphics, SDL_Window* window) {
  ReleaseGraphics(graphics);
  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace

int RunShell(const CommandLine& commandLine) {
  SelectRuntimeLink(commandLine.Runtime == RuntimeChoice::OpenXr ? OpenXrRuntimeLink()
                                                                 : VirtualRuntimeLink());
  // A closed standard output must not end the program: trace lines written
  // to it are then simply lost.
  std::signal(SIGPIPE, SIG_IGN);
  // A monitoring tool has no business keeping the screen saver away.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");

  // SDL takes the X11 class of its windows from this variable when its video
  // subsystem starts; the variable is put back afterwards so that programs
  // started from here (the save dialog) do not inherit it.
  const char* previousClass = std::getenv(kClassEnvVar);
  const std::optional<std::string> savedClass =
      previousClass != nullptr ? std::optional<std::string>(previousClass) : std::nullopt;
  setenv(kClassEnvVar, kTitle, 1);
  const bool videoStarted = SDL_Init(SDL_INIT_VIDEO) == 0;
  if (savedClass) {
    setenv(kClassEnvVar, savedClass->c_str(), 1);
  } else {
    unsetenv(kClassEnvVar);
  }
  if (!videoStarted) {
    ReportStartFailure("cannot start the video subsystem");
    return 1;
  }
  if (FellBackToInvisibleDriver()) {
    std::fprintf(stderr, "Telvane: no display to show the window on (neither X11 nor Wayland)\n");
    SDL_Quit();
    return 1;
  }
  SetGraphicsAttributes();
  SDL_Window* window =
      SDL_CreateWindow(kTitle, kWindowX, kWindowY, kWindowWidth, kWindowHeight,
                       SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    ReportStartFailure("cannot create the window");
    SDL_Quit();
    return 1;
  }

  // The recording holds many samples: AppState lives on the heap.
  auto state = std::make_unique<AppState>();
  state->Recorder = CreateRecorder();
  state->PlaybackTime = 0.0f;
  state->FrameTimer = CreateFrameTimer();
  state->Paused = false;

  GraphicsDevice graphics;
  if (!CreateGraphics(window, graphics)) {
    ReportStartFailure("cannot create the OpenGL context");
    CloseWindow(graphics, window);
    state.reset();
    return 1;
  }
  SDL_ShowWindow(window);

  ImGui::CreateContext();
  ImGui_ImplSDL2_InitForOpenGL(window, graphics.Context);
  if (!ImGui_ImplOpenGL3_Init(nullptr)) {
    // Without its OpenGL functions the renderer would fault on the first frame.
    std::fprintf(stderr, "Telvane: cannot load the OpenGL functions\n");
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    CloseWindow(graphics, window);
    state.reset();
    return 1;
  }
  ImGui::StyleColorsDark();

  // ClearColor, ShowSerial, HudMode, ShowSensors and PixelDensity hold their
  // initial values from AppState's construction.
  ovrInitParams params{};
  params.Flags = ovrInit_Invisible;
  params.RequestedMinorVersion = 26;
  params.LogCallback = nullptr;
  params.UserData = 0;
  params.ConnectionTimeoutMS = 0;
  if (OVR_FAILURE(ovr_Initialize(&params))) {
    state.reset();
    return 1;
  }
  ovrGraphicsLuid luid{};
  ovr_Create(&RuntimeSession, &luid);
  state->HeadsetWindowState.HudMode = ovr_GetInt(RuntimeSession, OVR_PERF_HUD_MODE, 0);

  // Every take is kept on disk while it is recorded.
  state->Takes.Folder =
      RecordingsFolder(commandLine.RecordingsDir ? commandLine.RecordingsDir->c_str() : nullptr,
                       std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  state->Takes.Describe = DescribeTakes();
  if (commandLine.OpenPath) {
    if (!OpenTake(*commandLine.OpenPath, state->Recorder, state->PlaybackTime, state->Playback)) {
      std::fprintf(stderr, "telvane: %s\n", state->Playback.OpenLine.c_str());
    }
  }

  const DialogOwner owner = DialogOwnerOf(window);
  LoopPacing pacing;
  pacing.Probe = CreateVsyncProbe(graphics.SwapIntervalSet);
  pacing.Frequency = static_cast<int64_t>(SDL_GetPerformanceFrequency());

  FrameLoopHooks hooks;
  hooks.PollEvent = [](SDL_Event& event) { return SDL_PollEvent(&event) != 0; };
  hooks.HandleEvent = [&](const SDL_Event& event) { HandleEvent(event, window, graphics); };
  hooks.Tick = [&] { return Tick(state->FrameTimer); };
  hooks.IsMinimised = [&] { return IsMinimised(window); };
  hooks.Sleep = [&](int milliseconds) {
    SDL_Delay(static_cast<Uint32>(milliseconds));
    pacing.LastFrameEnd = 0;
  };
  hooks.MakeFrame = [&](double seconds) { MakeFrame(*state, window, owner, seconds, pacing); };
  RunFrameLoop(hooks);

  WriteFrameStats(pacing, window);
  // A take still being recorded ends with the window, complete on disk.
  FinishAllTakes(state->Takes);

  ovr_Destroy(RuntimeSession);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  CloseWindow(graphics, window);
  state.reset();
  return 0;
}

}  // namespace telvane
