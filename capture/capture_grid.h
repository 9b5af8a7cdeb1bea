// The capture grid: samples at t0 + k / rate on the monotonic clock, each
// describing the runtime's state at the matching time on the runtime's clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>

#include "capture/sample_timing.h"
#include "capture/tracking_sample.h"
#include "records/tracked_devices.h"
#include "runtime/ovr_api.h"

namespace telvane {

// A point further in the past than this, when the thread finally wakes, is
// recorded as a gap: runtimes keep only a short history of poses.
inline constexpr double kMaxFillSeconds = 1.0;

// CLOCK_MONOTONIC in nanoseconds.
int64_t MonotonicNanoseconds();

// Sleeps until the monotonic clock reads `deadline` (an absolute deadline, so
// time spent before the call does not add up).
void SleepUntilNanoseconds(int64_t deadline);

// The same, but back within 50 ms once stop is set (by a signal handler, say).
void SleepUntilNanoseconds(int64_t deadline, const std::atomic<bool>& stop);

// Asks, for the calling thread, for the lowest real-time priority and the
// finest timer slack, so that its wake-ups keep to the grid on a busy
// machine. Without the privilege for real-time scheduling the thread keeps
// its normal priority: returns whether it got the real-time one.
bool AskForPromptWakeUps();

struct CaptureGrid {
  double Rate = 90.0;                                               // samples per second, above 0
  int64_t OriginNanoseconds = 0;                                    // monotonic time of point 0
  double RuntimeOrigin = std::numeric_limits<double>::quiet_NaN();  // runtime seconds of point 0
  int64_t Next = 0;                                                 // the next point to take
};

int64_t GridPointNanoseconds(const CaptureGrid& grid, int64_t k);
// k / Rate: the point's time since point 0, the sample's Time.
double GridPointSeconds(const CaptureGrid& grid, int64_t k);
// RuntimeOrigin + k / Rate; not a number when the runtime has no clock to
// line up with.
double GridPointRuntimeTime(const CaptureGrid& grid, int64_t k);

// The points from Next on whose time has come at `now`: First to Last, none
// when Last < First.
struct DuePoints {
  int64_t First = 0;
  int64_t Last = -1;
};
DuePoints PointsDue(const CaptureGrid& grid, int64_t now);

// The timing of point k taken at `now`, lastDue being the newest point due
// then: the earlier ones are filled late (gaps when older than
// kMaxFillSeconds); the newest is late when taken more than half an interval
// after its time.
SampleTiming PointTiming(const CaptureGrid& grid, int64_t k, int64_t lastDue, int64_t now);

// Capture on the grid: the grid, how the runtime's clock lines up with the
// monotonic one, and the last sample taken (a gap repeats it).
struct GridCapture {
  CaptureGrid Grid;
  // Runtime seconds minus monotonic seconds; not a number until the runtime
  // has said what time it is.
  double RuntimeOffset = std::numeric_limits<double>::quiet_NaN();
  TrackingSample Last{};
  // The trackers, hand joints and gaze of the last sample taken, read at the
  // same runtime time as its poses (a gap repeats them too).
  DeviceReadings LastDevices{};
};

// Asks the runtime what time it is (the time of its newest head pose) and
// lines its clock up with the monotonic clock. Leaves the offset as it was
// when the runtime says nothing.
void CalibrateRuntimeClock(ovrSession session, GridCapture& capture);

// Starts the grid afresh: point 0 at `now`, at `rate`.
void RestartGrid(GridCapture& capture, double rate, int64_t now);

// The runtime time for a monotonic time, or not a number.
double RuntimeTimeAt(const GridCapture& capture, int64_t monotonic);

using SampleSink = std::function<void(const TrackingSample& sample, const SampleTiming& timing)>;

// Takes every point due at `now`, in order, handing each to `sink`: inputs
// and sensors read once, poses located at each point's own runtime time.
// Points after lastPoint are left. Returns the number of points taken.
int64_t TakeDuePoints(GridCapture& capture, ovrSession session, int64_t now, const SampleSink& sink,
                      int64_t lastPoint = std::numeric_limits<int64_t>::max());

}  // namespace telvane
