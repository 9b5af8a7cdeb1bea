// Figures that judge a take's tracking: timing of the samples, and per device
// how much of the time it was tracked, its longest loss, its positional
// jitter while still and its largest speed.
//
// The figures are gathered by an accumulator that takes the samples in order,
// in as many pieces as they arrive (a recording under way, a take read chunk
// by chunk), and can be summarised at any point.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/device_track.h"
#include "capture/sample_timing.h"
#include "capture/tracking_sample.h"
#include "quality/tracked_device.h"

namespace telvane {

// A device is still while its speed stays under kStillSpeed for at least
// kStillSeconds; speeds are measured over kSpeedBaseline seconds, so that the
// noise of single samples does not read as motion.
inline constexpr double kStillSpeed = 0.01;    // metres per second
inline constexpr double kStillSeconds = 0.5;   // seconds
inline constexpr double kSpeedBaseline = 0.1;  // seconds

struct DeviceStatistics {
  TrackedDevice Device = TrackedDevice::Head;  // for the trackers, joints and gaze: Head
  std::string Name;  // "Head", "Sensor 0", a tracker's name, "Left hand joints", "Eye gaze"
  std::string Key;   // "head", "sensor_0", "tracker:<name>", "left_hand_joints", "eye_gaze"
  // Shares of the take's time (0 to 1) in which position and orientation
  // were tracked; each sample counts until the next one.
  double PositionTrackedShare = 0.0;
  double OrientationTrackedShare = 0.0;
  // The longest run of time, in seconds, without position or without
  // orientation: from the first sample without it to the next sample with it
  // (or the last sample).
  double LongestPositionLoss = 0.0;
  double LongestOrientationLoss = 0.0;
  int64_t StillSpans = 0;
  double StillSeconds = 0.0;
  // RMS distance in metres of the positions in still spans from their span's
  // mean; none without a still span.
  std::optional<double> Jitter;
  // The largest speed measured, metres per second; none when no speed could
  // be measured (never tracked for kSpeedBaseline).
  std::optional<double> LargestSpeed;
};

struct TakeStatistics {
  int64_t Samples = 0;
  double Duration = 0.0;               // seconds from the first sample to the last
  std::optional<double> StatedRate;    // samples per second the capture aimed at
  std::optional<double> AchievedRate;  // (samples - 1) / duration
  // Intervals between consecutive samples, seconds (nearest-rank percentiles).
  std::optional<double> IntervalP50;
  std::optional<double> IntervalP99;
  std::optional<double> IntervalMax;
  // Counts from the capture's timing flags; TimingRecorded is false for takes
  // recorded without them.
  bool TimingRecorded = false;
  uint64_t LateSamples = 0;
  uint64_t FilledSamples = 0;
  uint64_t MissingSamples = 0;
  // Head, left hand, right hand, each sensor present in any sample, then
  // the take's trackers and other listed devices, each hand's joints (as
  // one device: the wrist's pose, tracked while the hand is) and the gaze,
  // in the order the take met them.
  std::vector<DeviceStatistics> Devices;
};

struct TimedPosition {
  double Time;
  ovrVector3f Position;
};

struct DeviceAccumulator {
  bool Seen = false;  // present in some sample
  bool HavePrevious = false;
  bool PreviousPosition = false;
  bool PreviousOrientation = false;
  double PositionSeconds = 0.0;
  double OrientationSeconds = 0.0;
  std::optional<double> PositionLossStart;
  std::optional<double> OrientationLossStart;
  double LongestPositionLoss = 0.0;
  double LongestOrientationLoss = 0.0;
  // Positions of the current tracked run within the last kSpeedBaseline.
  std::deque<TimedPosition> Recent;
  std::optional<double> LargestSpeed;
  // The still run under way: its first time and position (sums are taken
  // relative to that position, in double, so they do not lose precision).
  bool StillOpen = false;
  double StillStart = 0.0;
  double StillEnd = 0.0;
  ovrVector3f StillOrigin{};
  int64_t StillCount = 0;
  double StillSum[3] = {0.0, 0.0, 0.0};
  double StillSquares = 0.0;
  // Finished still spans.
  int64_t Spans = 0;
  double SpanSeconds = 0.0;
  int64_t SpanSamples = 0;
  double SpanDeviations = 0.0;  // sum of squared distances from the span means
};

// A tracker, a hand's joints or the gaze.
struct ExtraDeviceAccumulator {
  std::string Name, Key;
  DeviceAccumulator Figures;
};

struct StatisticsAccumulator {
  std::optional<double> StatedRate;
  bool TimingRecorded = false;
  int64_t Samples = 0;
  double FirstTime = 0.0;
  double LastTime = 0.0;
  std::vector<double> Intervals;
  double MaxInterval = 0.0;
  TimingCounts Timing;
  std::array<DeviceAccumulator, kTrackedDeviceCount> Devices;
  std::vector<ExtraDeviceAccumulator> Extras;
  // Per device of the take's device table: its entry in Extras (a hand
  // joint: its hand's), -1 while not met.
  std::vector<int32_t> ExtraOfDevice;
  int32_t HandExtras[2] = {-1, -1};
  int32_t GazeExtra = -1;
  std::vector<DevicePose> ExtraPoses;  // one sample's, kept to avoid allocating
};

// An accumulator for a take captured at statedRate (none when the take does
// not say) with or without timing flags.
StatisticsAccumulator StartStatistics(std::optional<double> statedRate, bool timingRecorded);

// Adds the next samples of the take. timing is empty, or holds one entry per
// sample; with it, samples are placed at their runtime times and gaps are
// left out of speeds and still spans. devices, when given, holds the take's
// trackers, joints and gaze: sample i's states are its frame firstFrame + i.
void AddSamples(StatisticsAccumulator& accumulator, std::span<const TrackingSample> samples,
                std::span<const SampleTiming> timing, const DeviceTrack* devices = nullptr,
                std::size_t firstFrame = 0);

// The figures of the samples added so far.
TakeStatistics SummariseStatistics(const StatisticsAccumulator& accumulator);

// Gives figures computed without timing the rate a recording was captured at
// and, when the capture counted them (timing is not null), its late, filled
// and missing samples; without, they are not recorded.
void UseCaptureTiming(TakeStatistics& stats, std::optional<double> statedRate,
                      const TimingCounts* timing);

// The figures of a whole take in one call.
TakeStatistics ComputeTakeStatistics(std::span<const TrackingSample> samples,
                                     std::span<const SampleTiming> timing,
                                     std::optional<double> statedRate,
                                     const DeviceTrack* devices = nullptr);

}  // namespace telvane
