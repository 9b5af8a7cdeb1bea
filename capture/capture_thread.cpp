/*
 * Runs the thread that owns the runtime session. Each wake copies the frame loop's requests under
 * the shared mutex and applies HUD, rate and recording changes without holding the lock. It then
 * takes the grid points that are due, or one sample per drawn frame, and rereads the runtime state
 * on its own period. Finally it publishes the newest results under the mutex again. Each sample
 * passes through Keep to the live sink and, while a recording runs, through Append to the take's
 * writer. StartCaptureThread and StopCaptureThread bracket the thread's life.
 */
#include "capture/capture_thread.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "capture/capture_rate.h"
#include "runtime/tracked_devices.h"

namespace telvane {

namespace {

constexpr double kNanosecondsPerSecond = 1e9;
// While waiting for a drawn frame, the thread still looks at its requests and
// the runtime state this often.
constexpr int64_t kFrameWaitNanoseconds = kRuntimeStatePeriodNanoseconds;

// Hands one sample of the recording to its sink, with the devices it saw.
void Append(CaptureSide& side, const TrackingSample& sample, const SampleTiming& timing,
            const DeviceReadings& devices) {
  // Counts and timing advance for every appended sample even when no writer is attached, so the
  // published progress still moves.
  ++side.RecordedSamples;
  side.RecordedSeconds = sample.Time;
  CountTiming(timing, side.RecordedTiming);
  if (!side.Take.Append) return;
  // Only the newest frame is kept: the writer copies its states and the
  // devices met for the first time.
  side.TakeDevices.States.clear();
  side.TakeDevices.Ends.clear();
  AppendDeviceFrame(side.TakeDevices, devices);
  side.Take.Append(sample, timing, side.TakeDevices);
}

void Keep(CaptureSide& side, const TrackingSample& sample, const SampleTiming& timing,
          const DeviceReadings& devices) {
  side.Newest = sample;
  side.HasSample = true;
  side.NewestDevices = devices;
  // A gap repeats the previous sample, so it is not counted toward the achieved rate and its
  // unchanged poses are not metered.
  if ((timing.Flags & kSampleGap) == 0) {
    ++side.SamplesTaken;
    side.LastTakenSeconds = static_cast<double>(side.Now) / kNanosecondsPerSecond;
    // The meter uses runtime seconds when they are known, and otherwise the sample's Time.
    MeterDevices(side.RateMeter, devices,
                 std::isfinite(timing.RuntimeTime) ? timing.RuntimeTime : sample.Time, side.Rates);
  }
  // The recording's writer gets the sample before the live sink does.
  if (side.Appending) Append(side, sample, timing, devices);
  if (side.Sink) side.Sink(sample, devices);
}

void PublishRecorded(const CaptureSide& side, CapturePublished& published) {
  published.RecordedSamples = side.RecordedSamples;
  published.RecordedSeconds = side.RecordedSeconds;
  published.RecordedTiming = side.RecordedTiming;
  published.RecordedDevices = !side.TakeDevices.Devices.empty();
}

// Starts a recording: new samples from grid point 0 at now, handed to the
// sink that sinks makes for it.
void StartRecording(CaptureSide& side, CaptureShared& shared, uint64_t number, int64_t now,
                    const RecordingSinkSource* sinks) {
  side.Appending = true;
  side.RecordingNumber = number;
  side.RecordingStart = now;
  side.RecordedSamples = 0;
  side.RecordedSeconds = 0.0f;
  side.RecordedTiming = {};
  side.TakeDevices = DeviceTrack{};
  // The offset is refreshed before the grid restarts at now, and the restarted grid's
  // RuntimeOrigin is then read as the recording's clock origin.
  CalibrateRuntimeClock(side.Session, side.Grid);
  if (side.Rate > 0.0) RestartGrid(side.Grid, side.Rate, now);
  const double origin =
      side.Rate > 0.0 ? side.Grid.Grid.RuntimeOrigin : std::numeric_limits<double>::quiet_NaN();
  side.Take = {};
  // A null or empty source leaves Take empty: samples are still counted but nothing is written.
  if (sinks != nullptr && *sinks) {
    RecordingStart start;
    start.Number = number;
    if (side.Rate > 0.0) start.Rate = side.Rate;
    if (std::isfinite(origin)) start.ClockOrigin = origin;
    start.Headset = ovr_GetHmdDesc(side.Session);
    side.Take = (*sinks)(start);
  }
  std::lock_guard lock(shared.Mutex);
  CapturePublished& published = shared.Published;
  published.RecordingNumber = number;
  published.Appending = true;
  PublishRecorded(side, published);
  published.ClockOrigin = origin;
}

// Appending is cleared before Finish runs, and Take is then emptied, so nothing more reaches the
// writer.
void StopRecording(CaptureSide& side, CaptureShared& shared) {
  side.Appending = false;
  if (side.Take.Finish) side.Take.Finish();
  side.Take = {};
  std::lock_guard lock(shared.Mutex);
  shared.Published.Appending = false;
  PublishRecorded(side, shared.Published);
}

// One sample for a drawn frame, for the runtime's time now.
void TakeFrameSample(CaptureSide& side, int64_t now) {
  // The sample starts from the newest one, so any field not read again below carries over.
  TrackingSample sample = side.Newest;
  SampleTiming timing{};
  timing.RuntimeTime = RuntimeTimeAt(side.Grid, now);
  const bool lined = std::isfinite(timing.RuntimeTime);
  CapturePoses(side.Session, lined ? timing.RuntimeTime : 0.0, sample);
  ReadTrackedDevices(side.Session, lined ? timing.RuntimeTime : 0.0, side.Grid.LastDevices);
  // Without a lined-up clock, the head pose's own time stands in as the runtime time.
  if (!lined) timing.RuntimeTime = sample.TrackingState.HeadPose.TimeInSeconds;
  CaptureInputs(side.Session, sample);
  // Outside a recording, Time is 0. Inside one, it counts from the recording's start.
  const int64_t since = side.Appending ? now - side.RecordingStart : 0;
  sample.Time = static_cast<float>(static_cast<double>(since) / kNanosecondsPerSecond);
  Keep(side, sample, timing, side.Grid.LastDevices);
}

}  // namespace

void ServeCapture(CaptureSide& side, CaptureShared& shared, int64_t now) {
  side.Now = now;
  CaptureRequests requests;
  {
    std::lock_guard lock(shared.Mutex);
    // Only a copy is taken under the lock, so the runtime calls below run without holding it.
    requests = shared.Requests;
  }
  // The number rises for every requested write, so the same HUD mode can be written again.
  if (requests.HudModeNumber != side.HudModeNumber) {
    side.HudModeNumber = requests.HudModeNumber;
    ovr_SetInt(side.Session, OVR_PERF_HUD_MODE, requests.HudMode);
  }
  if (requests.Rate != side.Rate) {
    // Rate is below 0 only before the first wake, so the clock is lined up once, before the first
    // grid starts. Switching to kEveryFrame (0) leaves the grid where it was.
    if (side.Rate < 0.0) CalibrateRuntimeClock(side.Session, side.Grid);
    side.Rate = requests.Rate;
    if (side.Rate > 0.0) RestartGrid(side.Grid, side.Rate, now);
  }
  // A new recording number while Recording is set ends the running take and starts the next one in
  // the same wake.
  if (requests.Recording && requests.RecordingNumber != side.RecordingNumber) {
    if (side.Appending) StopRecording(side, shared);
    StartRecording(side, shared, requests.RecordingNumber, now, requests.Sinks.get());
  } else if (!requests.Recording && side.Appending) {
    StopRecording(side, shared);
  }

  if (side.Rate > 0.0) {
    TakeDuePoints(side.Grid, side.Session, now,
                  [&](const TrackingSample& sample, const SampleTiming& timing) {
                    Keep(side, sample, timing, side.Grid.LastDevices);
                  });
  } else if (requests.FramesDrawn != side.FramesServed) {
    side.FramesServed = requests.FramesDrawn;
    TakeFrameSample(side, now);
  }

  // A change in pixel density forces an immediate read instead of waiting up to one state period.
  const bool readRuntime =
      now >= side.NextRuntimeRead || requests.PixelDensity != side.Runtime.PixelDensity;
  if (readRuntime) {
    ReadRuntimeState(side.Session, requests.PixelDensity, side.Runtime);
    side.NextRuntimeRead = now + kRuntimeStatePeriodNanoseconds;
    // A runtime that went away, or a take that can no longer be kept, ends
    // the recording with every sample before kept.
    const bool takeFailed = side.Take.Failed && side.Take.Failed();
    if ((side.Runtime.RuntimeLost || takeFailed) && side.Appending) StopRecording(side, shared);
    // A runtime that could not say what time it was (a session not yet
    // running) is asked again; once it answers, the grid's points get their
    // runtime times.
    if (!std::isfinite(side.Grid.RuntimeOffset)) {
      CalibrateRuntimeClock(side.Session, side.Grid);
      if (std::isfinite(side.Grid.RuntimeOffset) && side.Rate > 0.0) {
        // Point 0's runtime time is derived after the fact. For example, with an offset of 5.0 s
        // and a grid origin at monotonic 2 s, RuntimeOrigin becomes 7.0.
        side.Grid.Grid.RuntimeOrigin = RuntimeTimeAt(side.Grid, side.Grid.Grid.OriginNanoseconds);
        if (side.Appending) {
          std::lock_guard lock(shared.Mutex);
          shared.Published.ClockOrigin = side.Grid.Grid.RuntimeOrigin;
        }
      }
    }
  }

  std::lock_guard lock(shared.Mutex);
  CapturePublished& published = shared.Published;
  published.HasSample = side.HasSample;
  if (side.HasSample) {
    published.Sample = side.Newest;
    published.Devices = side.NewestDevices;
    published.Rates = side.Rates;
  }
  published.SamplesTaken = side.SamplesTaken;
  published.LastTakenSeconds = side.LastTakenSeconds;
  // Runtime is published only on a wake that read it.
  if (readRuntime) published.Runtime = side.Runtime;
  published.Rate = side.Rate;
  if (side.Appending) PublishRecorded(side, published);
}

std::optional<int64_t> NextCaptureWake(const CaptureSide& side) {
  // A late wake is not lost: PointsDue takes every point that has come due since Next.
  if (side.Rate > 0.0) return GridPointNanoseconds(side.Grid.Grid, side.Grid.Grid.Next);
  return std::nullopt;
}

namespace {

void RunCapture(CaptureShared& shared, ovrSession session, const LiveSampleSink& sink) {
  pthread_setname_np(pthread_self(), kCaptureThreadName);
  // The result is ignored, so without real-time privilege the thread simply runs at normal
  // priority.
  AskForPromptWakeUps();
  CaptureSide side;
  side.Session = session;
  side.Sink = sink;
  for (;;) {
    const std::optional<int64_t> wake = NextCaptureWake(side);
    if (wake) {
      SleepUntilNanoseconds(*wake);
    } else {
      // "Every frame": until a frame is drawn, a request changes, or the
      // runtime state is due.
      std::unique_lock lock(shared.Mutex);
      // The predicate is checked before waiting and on every wake-up, so a change made just before
      // the wait is not missed.
      shared.Wake.wait_for(lock, std::chrono::nanoseconds(kFrameWaitNanoseconds), [&] {
        return shared.Requests.Quit || shared.Requests.FramesDrawn != side.FramesServed ||
               shared.Requests.Rate != side.Rate;
      });
    }
    {
      std::lock_guard lock(shared.Mutex);
      // Quit is checked after each wait. A Quit set during a grid sleep is therefore seen when
      // that sleep ends, at most one grid interval later.
      if (shared.Requests.Quit) break;
    }
    ServeCapture(side, shared, MonotonicNanoseconds());
  }
  // A recording still open at quit is finished here, on the capture thread.
  if (side.Appending) StopRecording(side, shared);
}

}  // namespace

void StartCaptureThread(CaptureThread& capture, ovrSession session, const CaptureRequests& requests,
                        LiveSampleSink sink) {
  // CaptureShared is on the heap, so the reference the thread holds stays valid even if the
  // CaptureThread is moved.
  capture.Shared = std::make_unique<CaptureShared>();
  capture.Shared->Requests = requests;
  // The requested rate is published before the thread runs, so the frame loop sees it before the
  // first wake.
  capture.Shared->Published.Rate = requests.Rate;
  CaptureShared& shared = *capture.Shared;
  capture.Thread = std::thread(
      [&shared, session, sink = std::move(sink)] { RunCapture(shared, session, sink); });
}

void StopCaptureThread(CaptureThread& capture) {
  // Returns at once if the thread was never started or has already been joined.
  if (!capture.Thread.joinable()) return;
  {
    std::lock_guard lock(capture.Shared->Mutex);
    // Quit is set under the mutex, so the wait's predicate cannot miss it between its check and
    // its sleep.
    capture.Shared->Requests.Quit = true;
  }
  capture.Shared->Wake.notify_all();
  capture.Thread.join();
}

}  // namespace telvane
