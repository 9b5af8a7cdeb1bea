// The capture thread: the one thread that calls the runtime while the window
// runs. It takes samples on the capture grid (or one per drawn frame), hands
// them to the recording's sink (the take's writer) while one is made, reads
// the slower-changing state the windows show, and publishes the newest of it
// for the frame loop, which sends the user's changes back as requests.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "capture/capture_grid.h"
#include "capture/device_rates.h"
#include "capture/device_track.h"
#include "capture/recording_sink.h"
#include "capture/runtime_state.h"
#include "capture/sample_timing.h"
#include "capture/tracking_sample.h"

namespace telvane {

inline constexpr const char* kCaptureThreadName = "telvane-capture";
// How often the slower-changing state is read again.
inline constexpr int64_t kRuntimeStatePeriodNanoseconds = 1000000000 / 60;

// What the frame loop asks of the capture side.
struct CaptureRequests {
  double Rate = 90.0;  // samples per second; kEveryFrame: one per drawn frame
  bool Recording = false;
  uint64_t RecordingNumber = 0;  // raised for every recording started
  float PixelDensity = 1.0f;
  int32_t HudMode = 0;
  uint64_t HudModeNumber = 0;  // raised for every HUD mode to write
  uint64_t FramesDrawn = 0;    // for "Every frame"
  bool Quit = false;
  // Where a recording that starts sends its samples; none: they are counted
  // and let go.
  std::shared_ptr<const RecordingSinkSource> Sinks;
};

// What the capture side shows the frame loop.
struct CapturePublished {
  bool HasSample = false;
  TrackingSample Sample{};   // the newest
  DeviceReadings Devices{};  // the newest sample's trackers, hand joints and gaze
  DeviceRates Rates;         // their own update rates
  // For the rate achieved: the samples taken (gaps not counted) since the
  // thread started, and the monotonic seconds the newest was taken at.
  uint64_t SamplesTaken = 0;
  double LastTakenSeconds = std::numeric_limits<double>::quiet_NaN();
  RuntimeState Runtime;
  double Rate = 90.0;  // the rate samples are taken at
  // The recording the capture side hands samples over for, or did last, and
  // how far it came: its samples, the last one's time, their timing, and
  // whether any had extra devices.
  uint64_t RecordingNumber = 0;
  bool Appending = false;
  uint64_t RecordedSamples = 0;
  float RecordedSeconds = 0.0f;
  TimingCounts RecordedTiming;
  bool RecordedDevices = false;
  // Runtime seconds of the recording's grid point 0; not a number for
  // "Every frame" or a runtime without a clock.
  double ClockOrigin = std::numeric_limits<double>::quiet_NaN();
};

struct CaptureShared {
  std::mutex Mutex;
  std::condition_variable Wake;
  CaptureRequests Requests;
  CapturePublished Published;
};

// Receives every sample the capture thread takes, on that thread, right after
// it is taken, with its trackers, hand joints and gaze (the live output hands
// them on from here). Must not wait.
using LiveSampleSink = std::function<void(const TrackingSample&, const DeviceReadings&)>;

// The capture side's own state, touched only by the thread that captures.
struct CaptureSide {
  ovrSession Session = nullptr;
  LiveSampleSink Sink;  // may be empty
  GridCapture Grid;
  double Rate = -1.0;  // the rate the grid runs at; below 0 before the first wake
  bool Appending = false;
  RecordingSink Take;       // of the recording being made; empty: none kept
  DeviceTrack TakeDevices;  // the devices met; only the newest frame is kept
  uint64_t RecordedSamples = 0;
  float RecordedSeconds = 0.0f;
  TimingCounts RecordedTiming;
  uint64_t RecordingNumber = 0;
  uint64_t HudModeNumber = 0;
  uint64_t FramesServed = 0;
  int64_t RecordingStart = 0;  // monotonic, for "Every frame"
  int64_t NextRuntimeRead = 0;
  RuntimeState Runtime;
  bool HasSample = false;
  TrackingSample Newest{};
  uint64_t SamplesTaken = 0;
  double LastTakenSeconds = std::numeric_limits<double>::quiet_NaN();
  int64_t Now = 0;  // the monotonic time of the wake being served
  DeviceReadings NewestDevices{};
  DeviceRateMeter RateMeter;
  DeviceRates Rates;
};

// One wake of the capture side at monotonic time `now`: serves the requests,
// takes the samples due, reads the runtime state when it is due and
// publishes.
void ServeCapture(CaptureSide& side, CaptureShared& shared, int64_t now);

// The monotonic time the capture side next has something to do, or nothing
// when it waits for a drawn frame.
std::optional<int64_t> NextCaptureWake(const CaptureSide& side);

struct CaptureThread {
  std::unique_ptr<CaptureShared> Shared;
  std::thread Thread;
};

// Starts the thread for session; from then on only it calls the runtime
// until StopCaptureThread returns. requests are the first requests; sink, if
// given, receives every sample taken.
void StartCaptureThread(CaptureThread& capture, ovrSession session, const CaptureRequests& requests,
                        LiveSampleSink sink = {});

// Ends the thread and waits for it. A recording still being made is
// finished: nothing more is handed over.
void StopCaptureThread(CaptureThread& capture);

}  // namespace telvane
