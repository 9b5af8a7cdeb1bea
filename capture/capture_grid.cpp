/*
 * Paces capture on a grid of points at a fixed rate, laid on the monotonic clock from an origin.
 * PointsDue finds the points whose deadlines have passed, PointTiming marks each as on time, late,
 * filled or a gap, and TakeDuePoints reads the inputs once per wake-up, reads poses for each
 * non-gap point, hands every point to the sink and advances Next. CalibrateRuntimeClock sets the
 * offset that RestartGrid uses for the runtime origin, so it must run before RestartGrid.
 */
#include "capture/capture_grid.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "runtime/tracked_devices.h"

namespace telvane {

namespace {

constexpr double kNanosecondsPerSecond = 1e9;

}  // namespace

int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void SleepUntilNanoseconds(int64_t deadline) {
  timespec at{};
  at.tv_sec = static_cast<time_t>(deadline / 1000000000);
  at.tv_nsec = static_cast<long>(deadline % 1000000000);
  // The deadline is absolute, so retrying after a signal does not push the wake-up later.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

void SleepUntilNanoseconds(int64_t deadline, const std::atomic<bool>& stop) {
  // Waking at least every 50 ms bounds how long a stop request waits; with stop set this returns
  // before the deadline.
  constexpr int64_t kStopCheckNanoseconds = 50'000'000;
  while (!stop) {
    const int64_t now = MonotonicNanoseconds();
    if (now >= deadline) return;
    SleepUntilNanoseconds(std::min(deadline, now + kStopCheckNanoseconds));
  }
}

bool AskForPromptWakeUps() {
  // The result reports only the priority change, not the timer slack.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO);
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

int64_t GridPointNanoseconds(const CaptureGrid& grid, int64_t k) {
  // Each point is computed from the origin rather than by adding intervals, so rounding never
  // accumulates: at 90 Hz point 3 is 33,333,333 ns after the origin.
  return grid.OriginNanoseconds +
         std::llround(static_cast<double>(k) * kNanosecondsPerSecond / grid.Rate);
}

double GridPointSeconds(const CaptureGrid& grid, int64_t k) {
  return static_cast<double>(k) / grid.Rate;
}

double GridPointRuntimeTime(const CaptureGrid& grid, int64_t k) {
  return grid.RuntimeOrigin + GridPointSeconds(grid, k);
}

DuePoints PointsDue(const CaptureGrid& grid, int64_t now) {
  // First above Last is the empty range, returned when Next is not yet due.
  DuePoints due{grid.Next, grid.Next - 1};
  if (now < GridPointNanoseconds(grid, grid.Next)) return due;
  // An estimate from the elapsed time, then settled on the exact deadlines.
  int64_t last = static_cast<int64_t>(std::floor(static_cast<double>(now - grid.OriginNanoseconds) *
                                                 grid.Rate / kNanosecondsPerSecond));
  if (last < grid.Next) last = grid.Next;
  while (GridPointNanoseconds(grid, last) > now) --last;
  while (GridPointNanoseconds(grid, last + 1) <= now) ++last;
  due.Last = last;
  return due;
}

SampleTiming PointTiming(const CaptureGrid& grid, int64_t k, int64_t lastDue, int64_t now) {
  SampleTiming timing{};
  timing.RuntimeTime = GridPointRuntimeTime(grid, k);
  const double late =
      static_cast<double>(now - GridPointNanoseconds(grid, k)) / kNanosecondsPerSecond;
  timing.LateSeconds = static_cast<float>(late);
  // Points before the last due one are catch-ups: filled, or a gap once older than
  // kMaxFillSeconds. The last one is late only past half an interval, 5.56 ms at 90 Hz.
  if (k < lastDue) {
    timing.Flags =
        late > kMaxFillSeconds ? GapFlags(GapReason::TooLate) : (kSampleFilled | kSampleLate);
  } else if (late > 0.5 / grid.Rate) {
    timing.Flags = kSampleLate;
  }
  return timing;
}

void CalibrateRuntimeClock(ovrSession session, GridCapture& capture) {
  const double runtimeNow = ovr_GetTrackingState(session, 0.0, ovrFalse).HeadPose.TimeInSeconds;
  const int64_t monotonic = MonotonicNanoseconds();
  // A non-finite or non-positive runtime time leaves the earlier offset in place.
  if (!std::isfinite(runtimeNow) || runtimeNow <= 0.0) return;
  capture.RuntimeOffset = runtimeNow - static_cast<double>(monotonic) / kNanosecondsPerSecond;
}

double RuntimeTimeAt(const GridCapture& capture, int64_t monotonic) {
  return static_cast<double>(monotonic) / kNanosecondsPerSecond + capture.RuntimeOffset;
}

void RestartGrid(GridCapture& capture, double rate, int64_t now) {
  capture.Grid.Rate = rate;
  capture.Grid.OriginNanoseconds = now;
  capture.Grid.RuntimeOrigin = RuntimeTimeAt(capture, now);
  capture.Grid.Next = 0;
}

int64_t TakeDuePoints(GridCapture& capture, ovrSession session, int64_t now, const SampleSink& sink,
                      int64_t lastPoint) {
  DuePoints due = PointsDue(capture.Grid, now);
  // lastPoint caps the range; 0 is returned when nothing is due within it.
  if (due.Last > lastPoint) due.Last = lastPoint;
  if (due.Last < due.First) return 0;
  // Inputs and sensors as they are at the wake-up, shared by every point.
  TrackingSample inputs = capture.Last;
  CaptureInputs(session, inputs);
  for (int64_t k = due.First; k <= due.Last; ++k) {
    SampleTiming timing = PointTiming(capture.Grid, k, due.Last, now);
    // Gap points read no poses: they repeat the previous sample with the new time and the gap's
    // timing.
    if ((timing.Flags & kSampleGap) == 0) {
      TrackingSample sample = inputs;
      // Without a runtime clock to line up with, the newest state stands
      // for the point, and the sample keeps the time the runtime gave it.
      const bool lined = std::isfinite(timing.RuntimeTime);
      CapturePoses(session, lined ? timing.RuntimeTime : 0.0, sample);
      ReadTrackedDevices(session, lined ? timing.RuntimeTime : 0.0, capture.LastDevices);
      if (!lined) timing.RuntimeTime = sample.TrackingState.HeadPose.TimeInSeconds;
      capture.Last = sample;
    }
    capture.Last.Time = static_cast<float>(GridPointSeconds(capture.Grid, k));
    sink(capture.Last, timing);
  }
  // Next moves past every point given to the sink, so no point is handed over twice.
  capture.Grid.Next = due.Last + 1;
  return due.Last - due.First + 1;
}

}  // namespace telvane
