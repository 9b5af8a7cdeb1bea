// The values the program keeps from frame to frame for the whole run.
#pragma once

#include <memory>

#include "app/jobs/export_requests.h"
#include "app/jobs/open_take_request.h"
#include "app/jobs/statistics_job.h"
#include "app/jobs/take_reading_job.h"
#include "app/probes/layout_report.h"
#include "app/shell/capture_exchange.h"
#include "app/shell/frame_timer.h"
#include "app/shell/takes_service.h"
#include "app/shell/window_layout.h"
#include "capture/rate_meter.h"
#include "capture/recorder.h"
#include "capture/tracking_sample.h"
#include "output/output_thread.h"
#include "panels/headset_window.h"
#include "panels/output_window.h"
#include "panels/playback_window.h"
#include "panels/plots_window.h"
#include "panels/shortcuts.h"
#include "panels/scene_window.h"
#include "panels/window_visibility.h"
#include "takes/take_keeper.h"

namespace telvane {

struct AppState {
  telvane::Recorder Recorder;
  float PlaybackTime = 0.0f;  // the recording clock, seconds
  bool Paused = false;
  TrackingSample CurrentSample{};
  telvane::HeadsetWindowState HeadsetWindowState;
  bool ShowSensors = true;
  float ClearColor[4] = {0.45f, 0.55f, 0.60f, 1.00f};
  telvane::FrameTimer FrameTimer{};
  PlaybackWindowState Playback;
  // The windows hidden through the "Window" menu; "Takes" shows when asked for.
  WindowVisibility Windows{{std::string(kTakesWindowName)}};
  LayoutFollow Layout;         // whether the layout follows the main window's size
  bool ShowShortcuts = false;  // the "Keyboard Shortcuts" window
  // The shortcut keys pressed since the last frame, in order, from the key
  // events (shortcut_keys.h).
  std::vector<ShortcutPresses> QueuedShortcuts;
  ExportRequests Exports;
  // Live output: the thread sending samples, the Output window, and the
  // settings last handed to the thread (output is off until switched on).
  OutputThread Output;
  OutputWindowState OutputWindow;
  OutputSettings OutputRequested;
  TakeKeeper Takes;                    // every take kept on disk while it is recorded
  telvane::TakesBrowser TakesBrowser;  // the "Takes" window and its job
  StatisticsJob Statistics;            // the recording's tracking figures, on a worker
  // The newest figures handed to the Playback window, and the capture timing
  // its lines were made with: the lines are made again when either changes.
  std::shared_ptr<const TakeStatistics> Figures;
  TakeStatistics FiguresTiming;
  PlotsWindowState Plots;
  // Set once the first frame has given unplaced windows their default
  // placement and read where a layout report should go.
  bool WindowsPrepared = false;
  LayoutReportState LayoutReport;
  CaptureExchange Capture;  // the frame loop's side of the capture thread
  RateMeter CaptureRate;    // the rate samples are taken at, for the status bar
  TakeExtras Opened;        // the timing and devices of the take opened last
  // The take just recorded, being read back for playback.
  std::unique_ptr<TakeReadingJob> ReadingBack;
  SceneWindowState Scene;   // the "Scene" window: its camera, trails and picture
  double SceneClock = 0.0;  // seconds of frames drawn, the live trails' clock
};

}  // namespace telvane
