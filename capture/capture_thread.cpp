#include "capture/capture_thread.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "capture/capture_rate.h"
#include "capture/recorder.h"
#include "runtime/tracked_devices.h"

namespace telvane {

namespace {

constexpr double kNanosecondsPerSecond = 1e9;
// While waiting for a drawn frame, the thread still looks at its requests and
// the runtime state this often.
constexpr int64_t kFrameWaitNanoseconds = kRuntimeStatePeriodNanoseconds;

// Samples whose pages are made ready at once, ahead of the appends: one
// system call instead of a page fault every few samples.
constexpr std::size_t kPrefaultSamples = 1024;

void PrefaultAhead(SampleStorage& samples) {
  const std::size_t from = samples.size();
  if (from % kPrefaultSamples != 0) return;
  const std::size_t to = std::min(from + kPrefaultSamples, samples.capacity());
  if (to <= from) return;
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(samples.Block->Data + from) / page * page;
  const auto end = reinterpret_cast<std::uintptr_t>(samples.Block->Data + to);
  // Where the system does not offer it, the pages fault in as they are
  // written.
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

void Append(CaptureSide& side, const TrackingSample& sample, const SampleTiming& timing,
            const DeviceReadings& devices) {
  SampleStorage& samples = side.Samples;
  if (samples.size() == samples.capacity()) {
    const std::size_t capacity = samples.capacity();
    GrowSampleStorage(samples, capacity + (capacity > 1 ? capacity / 2 : 1));
  }
  PrefaultAhead(samples);
  PushSample(samples, sample);
  side.NewTiming.push_back(timing);
  side.NewDevices.push_back(devices);
}

void Keep(CaptureSide& side, const TrackingSample& sample, const SampleTiming& timing,
          const DeviceReadings& devices) {
  side.Newest = sample;
  side.HasSample = true;
  side.NewestDevices = devices;
  if ((timing.Flags & kSampleGap) == 0) {
    ++side.SamplesTaken;
    side.LastTakenSeconds = static_cast<double>(side.Now) / kNanosecondsPerSecond;
    MeterDevices(side.RateMeter, devices,
                 std::isfinite(timing.RuntimeTime) ? timing.RuntimeTime : sample.Time, side.Rates);
  }
  if (side.Appending) Append(side, sample, timing, devices);
  if (side.Sink) side.Sink(sample, devices);
}

// Starts a recording: new samples from grid point 0 at now.
void StartRecording(CaptureSide& side, CaptureShared& shared, uint64_t number, int64_t now) {
  if (!side.Samples.Block) side.Samples = CreateSampleStorage(kInitialRecordingSamples);
  EmptySampleStorage(side.Samples);
  side.Appending = true;
  side.RecordingNumber = number;
  side.RecordingStart = now;
  CalibrateRuntimeClock(side.Session, side.Grid);
  if (side.Rate > 0.0) RestartGrid(side.Grid, side.Rate, now);
  std::lock_guard lock(shared.Mutex);
  shared.Timing.clear();
  shared.Devices = DeviceTrack{};
  CapturePublished& published = shared.Published;
  published.RecordingNumber = number;
  published.Appending = true;
  published.Block = side.Samples.Block;
  published.Hold = ViewSamples(side.Samples);
  published.ClockOrigin =
      side.Rate > 0.0 ? side.Grid.Grid.RuntimeOrigin : std::numeric_limits<double>::quiet_NaN();
}

void StopRecording(CaptureSide& side, CaptureShared& shared) {
  side.Appending = false;
  std::lock_guard lock(shared.Mutex);
  shared.Published.Appending = false;
}

// One sample for a drawn frame, for the runtime's time now.
void TakeFrameSample(CaptureSide& side, int64_t now) {
  TrackingSample sample = side.Newest;
  SampleTiming timing{};
  timing.RuntimeTime = RuntimeTimeAt(side.Grid, now);
  const bool lined = std::isfinite(timing.RuntimeTime);
  CapturePoses(side.Session, lined ? timing.RuntimeTime : 0.0, sample);
  ReadTrackedDevices(side.Session, lined ? timing.RuntimeTime : 0.0, side.Grid.LastDevices);
  if (!lined) timing.RuntimeTime = sample.TrackingState.HeadPose.TimeInSeconds;
  CaptureInputs(side.Session, sample);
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
    requests = shared.Requests;
  }
  if (requests.HudModeNumber != side.HudModeNumber) {
    side.HudModeNumber = requests.HudModeNumber;
    ovr_SetInt(side.Session, OVR_PERF_HUD_MODE, requests.HudMode);
  }
  if (requests.Rate != side.Rate) {
    if (side.Rate < 0.0) CalibrateRuntimeClock(side.Session, side.Grid);
    side.Rate = requests.Rate;
    if (side.Rate > 0.0) RestartGrid(side.Grid, side.Rate, now);
  }
  if (requests.Recording && requests.RecordingNumber != side.RecordingNumber) {
    StartRecording(side, shared, requests.RecordingNumber, now);
  } else if (!requests.Recording && side.Appending) {
    StopRecording(side, shared);
  }

  side.NewTiming.clear();
  side.NewDevices.clear();
  if (side.Rate > 0.0) {
    TakeDuePoints(side.Grid, side.Session, now,
                  [&](const TrackingSample& sample, const SampleTiming& timing) {
                    Keep(side, sample, timing, side.Grid.LastDevices);
                  });
  } else if (requests.FramesDrawn != side.FramesServed) {
    side.FramesServed = requests.FramesDrawn;
    TakeFrameSample(side, now);
  }

  const bool readRuntime =
      now >= side.NextRuntimeRead || requests.PixelDensity != side.Runtime.PixelDensity;
  if (readRuntime) {
    ReadRuntimeState(side.Session, requests.PixelDensity, side.Runtime);
    side.NextRuntimeRead = now + kRuntimeStatePeriodNanoseconds;
    // A runtime that went away ends the recording with every sample kept.
    if (side.Runtime.RuntimeLost && side.Appending) StopRecording(side, shared);
    // A runtime that could not say what time it was (a session not yet
    // running) is asked again; once it answers, the grid's points get their
    // runtime times.
    if (!std::isfinite(side.Grid.RuntimeOffset)) {
      CalibrateRuntimeClock(side.Session, side.Grid);
      if (std::isfinite(side.Grid.RuntimeOffset) && side.Rate > 0.0) {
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
  if (readRuntime) published.Runtime = side.Runtime;
  published.Rate = side.Rate;
  shared.Timing.insert(shared.Timing.end(), side.NewTiming.begin(), side.NewTiming.end());
  for (const DeviceReadings& devices : side.NewDevices) AppendDeviceFrame(shared.Devices, devices);
}

std::optional<int64_t> NextCaptureWake(const CaptureSide& side) {
  if (side.Rate > 0.0) return GridPointNanoseconds(side.Grid.Grid, side.Grid.Grid.Next);
  return std::nullopt;
}

namespace {

void RunCapture(CaptureShared& shared, ovrSession session, const LiveSampleSink& sink) {
  pthread_setname_np(pthread_self(), kCaptureThreadName);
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
      shared.Wake.wait_for(lock, std::chrono::nanoseconds(kFrameWaitNanoseconds), [&] {
        return shared.Requests.Quit || shared.Requests.FramesDrawn != side.FramesServed ||
               shared.Requests.Rate != side.Rate;
      });
    }
    {
      std::lock_guard lock(shared.Mutex);
      if (shared.Requests.Quit) break;
    }
    ServeCapture(side, shared, MonotonicNanoseconds());
  }
  if (side.Appending) StopRecording(side, shared);
}

}  // namespace

void StartCaptureThread(CaptureThread& capture, ovrSession session, const CaptureRequests& requests,
                        LiveSampleSink sink) {
  capture.Shared = std::make_unique<CaptureShared>();
  capture.Shared->Requests = requests;
  capture.Shared->Published.Rate = requests.Rate;
  CaptureShared& shared = *capture.Shared;
  capture.Thread = std::thread(
      [&shared, session, sink = std::move(sink)] { RunCapture(shared, session, sink); });
}

void StopCaptureThread(CaptureThread& capture) {
  if (!capture.Thread.joinable()) return;
  {
    std::lock_guard lock(capture.Shared->Mutex);
    capture.Shared->Requests.Quit = true;
  }
  capture.Shared->Wake.notify_all();
  capture.Thread.join();
}

}  // namespace telvane
