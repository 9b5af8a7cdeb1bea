#include "app/shell/shell.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/desktop/dialog_owner.h"
#include "app/jobs/open_take_request.h"
#include "app/present/frame_pacing.h"
#include "app/present/frame_present.h"
#include "app/present/graphics.h"
#include "app/shell/app_state.h"
#include "app/shell/event_trace.h"
#include "app/shell/frame_loop.h"
#include "app/shell/frame_output.h"
#include "app/shell/frame_timer.h"
#include "app/shell/frame_windows.h"
#include "app/shell/input_trickle.h"
#include "app/shell/layout_file.h"
#include "app/shell/quit_signals.h"
#include "app/shell/recordings_location.h"
#include "app/shell/scene_view.h"
#include "app/shell/shell_resources.h"
#include "app/shell/shortcut_keys.h"
#include "app/shell/take_description.h"
#include "capture/capture_rate.h"
#include "capture/capture_thread.h"
#include "capture/recorder.h"
#include "capture/transport.h"
#include "runtime/openxr/openxr_link.h"
#include "runtime/runtime_failure.h"
#include "runtime/runtime_link.h"
#include "runtime/virtual/virtual_link.h"
#include "takes/take_writer.h"
#include "text/report.h"

namespace telvane {

namespace {

constexpr const char* kTitle = "Telvane";
constexpr int kWindowX = 100;
constexpr int kWindowY = 100;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 800;

void ReportStartFailure(const char* what) { Report(what); }

void ReportSdlStartFailure(const char* what) { Report(std::string(what) + ": " + SDL_GetError()); }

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

// Sleeps until the pacer's next period at the given rate; returns whether
// it slept.
bool SleepToNextPeriod(LoopPacing& pacing, int rate, int64_t now) {
  if (rate != pacing.Rate) {
    pacing.Pacer = CreateFramePacer(rate, pacing.Frequency, now);
    pacing.Rate = rate;
  }
  const int64_t wait = TicksToWait(pacing.Pacer, now);
  if (wait <= 0) return false;
  std::this_thread::sleep_for(std::chrono::nanoseconds(static_cast<int64_t>(
      static_cast<double>(wait) * 1e9 / static_cast<double>(pacing.Frequency))));
  return true;
}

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
  if (pacing.Probe.Decided && pacing.Probe.NeedsPacing && SleepToNextPeriod(pacing, rate, now)) {
    end = ReadCounter();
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

// Sleeps until the next period of the pacing rate, whatever the vertical
// blank does: the passes of a minimised recording draw nothing to wait on.
void PaceCapture(LoopPacing& pacing, SDL_Window* window) {
  SleepToNextPeriod(pacing, PacingRate(DisplayRefreshRate(window)), ReadCounter());
  // The probe judges drawn frames only.
  pacing.LastFrameEnd = 0;
}

// Stops the capture thread on every way out, before the session goes.
struct CaptureGuard {
  CaptureGuard() = default;
  CaptureGuard(const CaptureGuard&) = delete;
  CaptureGuard& operator=(const CaptureGuard&) = delete;
  ~CaptureGuard() { StopCaptureThread(Capture); }
  CaptureThread Capture;
};

// The Scene window's renderer, released while the context is still there.
struct SceneRendererGuard {
  SceneRendererGuard() = default;
  SceneRendererGuard(const SceneRendererGuard&) = delete;
  SceneRendererGuard& operator=(const SceneRendererGuard&) = delete;
  ~SceneRendererGuard() { ReleaseSceneRenderer(Renderer); }
  SceneRenderer Renderer;
};

void MakeFrame(AppState& state, SDL_Window* window, CaptureShared* capture,
               const DialogOwner& owner, double seconds, LoopPacing& pacing,
               FramePresenting& presenting, InputTrickle& trickle, SceneRenderer& scene) {
  for (const SDL_Event& event : ReleaseHeld(trickle)) ImGui_ImplSDL2_ProcessEvent(&event);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  DrawFrameWindows(state, capture, seconds, owner);
  ServeScenePicture(state.Scene, scene, state.Takes.Folder);
  ImGui::Render();
  SaveLayoutWhenAsked(kLayoutFile);
  // Where the loop paces itself, presenting does not wait for the vertical
  // blank, and the back buffer can be kept and drawn in part.
  const bool paced = pacing.Probe.Decided && pacing.Probe.NeedsPacing;
  DrawAndPresent(presenting, window, *ImGui::GetDrawData(), state.ClearColor, paced);
  PaceAfterFrame(pacing, window);
}

void HandleEvent(const SDL_Event& event, AppState& state, bool traceEvents, SDL_Window* window,
                 const GraphicsDevice& graphics, FramePresenting& presenting,
                 InputTrickle& trickle) {
  // The backend's result only says whether it read the event (see
  // event_trace.h): every event goes on to the trace and to our handling.
  if (PassNow(trickle, event)) ImGui_ImplSDL2_ProcessEvent(&event);
  QueueShortcutOfEvent(event, state.QueuedShortcuts);
  if (traceEvents) WriteEventNumber(stdout, event.type);
  if (graphics.Context != nullptr && ResizesViewport(event, IsMinimised(window))) {
    ResizeViewport(window);
  }
  FollowWindowEvent(presenting, event);
}

}  // namespace

int RunShell(const ShellOptions& options) {
  SelectRuntimeLink(options.Runtime == RuntimeChoice::OpenXr ? OpenXrRuntimeLink()
                                                             : VirtualRuntimeLink());
  // Before SDL starts: SDL then leaves SIGINT and SIGTERM to these handlers.
  InstallQuitSignals();
  // A monitoring tool has no business keeping the screen saver away.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");

  // The guards, in the order of creation; each is released once, in the
  // reverse order, on every way out. The recording is released last.
  // The recording holds many samples: AppState lives on the heap.
  auto state = std::make_unique<AppState>();
  StartOutputThread(state->Output);
  OutputThreadGuard output{state->Output};
  state->OutputWindow.LiveOutputBuilt = LiveOutputBuilt();
  state->Playback.LiveOutputBuilt = LiveOutputBuilt();
  VideoGuard video;
  WindowGuard window;
  GraphicsGuard graphics;
  GuiGuard gui;
  RuntimeLinkGuard link;
  SessionGuard session;

  if (!StartVideo(video, kTitle)) {
    ReportSdlStartFailure("cannot start the video subsystem");
    return 1;
  }
  if (FellBackToInvisibleDriver()) {
    ReportStartFailure("no display to show the window on (neither X11 nor Wayland)");
    return 1;
  }
  SetGraphicsAttributes();
  window.Window = SDL_CreateWindow(kTitle, kWindowX, kWindowY, kWindowWidth, kWindowHeight,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (window.Window == nullptr) {
    ReportSdlStartFailure("cannot create the window");
    return 1;
  }

  state->Recorder = CreateRecorder();
  state->PlaybackTime = 0.0f;
  state->FrameTimer = CreateFrameTimer();
  state->Paused = false;

  if (!CreateGraphics(window.Window, graphics.Device)) {
    ReportSdlStartFailure("cannot create the OpenGL context");
    return 1;
  }
  SDL_ShowWindow(window.Window);

  if (!StartGui(gui, window.Window, graphics.Device.Context, state->Scene)) {
    // Without its OpenGL functions the renderer would fault on the first frame.
    ReportStartFailure("cannot load the OpenGL functions");
    return 1;
  }
  SceneRendererGuard sceneRenderer;
  ConnectSceneRenderer(state->Scene, sceneRenderer.Renderer,
                       CreateSceneRenderer(sceneRenderer.Renderer));

  // ClearColor, ShowSerial, HudMode, ShowSensors and PixelDensity hold their
  // initial values from AppState's construction.
  if (OVR_FAILURE(StartRuntimeLink(link))) {
    Report(RuntimeFailure("cannot start the runtime link"));
    return 1;
  }
  CreateSession(session);
  state->HeadsetWindowState.HudMode = ovr_GetInt(session.Session, OVR_PERF_HUD_MODE, 0);

  // Every take is kept on disk while it is recorded.
  state->Takes.Folder =
      ProgramRecordingsFolder(options.RecordingsDir ? options.RecordingsDir->c_str() : nullptr);
  state->Takes.Describe = DescribeTakes();
  state->Plots.Show = options.ShowPlots;
  state->Exports.TakesFolder = state->Takes.Folder;
  // From here on the capture thread alone calls the runtime.
  CaptureGuard capture;
  CaptureShared* shared = nullptr;
  if (session.Session != nullptr) {
    state->Playback.CaptureRate = options.Rate.value_or(
        DefaultCaptureRate(ovr_GetHmdDesc(session.Session).DisplayRefreshRate));
    CaptureRequests requests;
    requests.Rate = state->Playback.CaptureRate;
    requests.PixelDensity = state->HeadsetWindowState.PixelDensity;
    // Every captured sample goes on to the live output, which takes it
    // without waiting (and ignores it while output is off, or a take plays).
    OutputShared* outputShared = state->Output.Shared.get();
    StartCaptureThread(capture.Capture, session.Session, requests,
                       [outputShared](const TrackingSample& sample, const DeviceReadings& devices) {
                         HandOverLive(*outputShared, FrameFromSample(sample, &devices));
                       });
    shared = capture.Capture.Shared.get();
  }
  if (options.OpenPath) {
    const Result<> opened = OpenTakeForPlayback(
        *options.OpenPath, state->Recorder, state->PlaybackTime, state->Playback, &state->Opened);
    if (!opened.Ok) Report(opened.Error);
  }

  const DialogOwner owner = DialogOwnerOf(window.Window);
  LoopPacing pacing;
  pacing.Probe = CreateVsyncProbe(graphics.Device.SwapIntervalSet);
  pacing.Frequency = static_cast<int64_t>(SDL_GetPerformanceFrequency());

  FramePresenting presenting =
      CreateFramePresenting(window.Window, std::getenv(kWholeFramesEnvVar));

  InputTrickle trickle;
  FrameLoopHooks hooks;
  hooks.PollEvent = PollEventOrQuit;
  hooks.HandleEvent = [&](const SDL_Event& event) {
    HandleEvent(event, *state, options.TraceEvents, window.Window, graphics.Device, presenting,
                trickle);
  };
  hooks.Tick = [&] { return Tick(state->FrameTimer); };
  hooks.IsMinimised = [&] { return IsMinimised(window.Window); };
  hooks.IsRecording = [&] {
    return shared != nullptr && state->Recorder.Mode == RecorderMode::Recording;
  };
  hooks.Sleep = [&](int milliseconds) {
    SDL_Delay(static_cast<Uint32>(milliseconds));
    pacing.LastFrameEnd = 0;
  };
  hooks.CaptureOnly = [&](double seconds) {
    CaptureWithoutDrawing(*state, shared, seconds);
    PaceCapture(pacing, window.Window);
  };
  hooks.MakeFrame = [&](double seconds) {
    MakeFrame(*state, window.Window, shared, owner, seconds, pacing, presenting, trickle,
              sceneRenderer.Renderer);
  };
  RunFrameLoop(hooks);

  // An open save dialog goes with the main window.
  EndExportRequests(state->Exports);
  StopStatisticsJob(state->Statistics);
  // A take still being recorded ends with the window, complete on disk,
  // after the capture thread's last sample (which it hands to the take's
  // writer itself).
  StopCaptureThread(capture.Capture);
  FinishAllTakes(state->Takes);
  WriteFrameStats(pacing, window.Window);
  return 0;
}

}  // namespace telvane
