/*
 * Turns tracking samples into per-device float columns for plotting and answers min/max queries
 * over index ranges. BuildPlotSeries converts a whole recording, takes the intervals from the
 * runtime clock when the timing matches, and builds a min/max pyramid for each column.
 * AppendPlotSample extends a live series one sample at a time, without pyramids, and trims its
 * front. Both go through AppendValues, which keeps the previous poses in Last so that speeds are
 * taken between consecutive samples. RangeOf uses a pyramid where one exists and otherwise scans
 * the raw values.
 */
#include "quality/plot_series.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "math/euler.h"

namespace telvane {

namespace {

constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

// Starting from kEmpty (+inf, -inf), the first finite value taken sets both ends.
void Take(ValueRange& range, float value) {
  // NaN fails both comparisons and is left out.
  if (value < range.Min) range.Min = value;
  if (value > range.Max) range.Max = value;
}

void Take(ValueRange& range, const ValueRange& other) {
  if (other.Min < range.Min) range.Min = other.Min;
  if (other.Max > range.Max) range.Max = other.Max;
}

constexpr ValueRange kEmpty = {std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};

// The angle between two orientations, radians.
double AngleBetween(const ovrQuatf& a, const ovrQuatf& b) {
  const double dot = static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                     static_cast<double>(a.z) * b.z + static_cast<double>(a.w) * b.w;
  // q and -q are the same orientation, so the absolute dot product is used. Clamping to 1 keeps
  // acos defined when rounding pushes the product slightly above it.
  return 2.0 * std::acos(std::min(1.0, std::fabs(dot)));
}

}  // namespace

void DeviceChannelValues(const DevicePose& pose, const DevicePose* previous, double elapsed,
                         float (&values)[kPlotChannelCount]) {
  // Every channel starts as NaN, so untracked quantities, and speeds without a usable previous
  // sample, show as gaps.
  std::fill(std::begin(values), std::end(values), kNone);
  const bool position = pose.Present && pose.PositionTracked;
  const bool orientation = pose.Present && pose.OrientationTracked;
  if (position) {
    values[0] = pose.Pose.Position.x;
    values[1] = pose.Pose.Position.y;
    values[2] = pose.Pose.Position.z;
  }
  if (orientation) {
    EulerFromQuaternion(pose.Pose.Orientation, &values[3], &values[4], &values[5]);
  }
  // Lost is 0 only when both position and orientation are tracked. It is written even for an
  // absent device, so it is never NaN.
  values[8] = position && orientation ? 0.0f : 1.0f;
  // A zero, negative or NaN elapsed time (equal or out-of-order sample times) gives no speed
  // rather than an infinite or negative one.
  if (previous == nullptr || !(elapsed > 0.0)) return;
  if (position && previous->Present && previous->PositionTracked) {
    const double dx = static_cast<double>(pose.Pose.Position.x) - previous->Pose.Position.x;
    const double dy = static_cast<double>(pose.Pose.Position.y) - previous->Pose.Position.y;
    const double dz = static_cast<double>(pose.Pose.Position.z) - previous->Pose.Position.z;
    values[6] = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz) / elapsed);
  }
  if (orientation && previous->Present && previous->OrientationTracked) {
    values[7] = static_cast<float>(AngleBetween(pose.Pose.Orientation, previous->Pose.Orientation) /
                                   elapsed);
  }
}

void BuildPyramid(PlotValues& values) {
  values.Levels.clear();
  const std::size_t n = values.Values.size();
  // Fewer than 16 values get no pyramid, and RangeOf then scans them directly.
  if (n < kPyramidBlock) return;
  // Level 0 holds one range per block of 16, with the last block partial; for example, 40 values
  // give 3 blocks. Each higher level halves the count, rounding up (3, then 2, then 1), until one
  // range covers everything.
  std::vector<ValueRange> level((n + kPyramidBlock - 1) / kPyramidBlock, kEmpty);
  for (std::size_t i = 0; i < n; ++i) Take(level[i / kPyramidBlock], values.Values[i]);
  values.Levels.push_back(std::move(level));
  while (values.Levels.back().size() > 1) {
    const std::vector<ValueRange>& below = values.Levels.back();
    std::vector<ValueRange> above((below.size() + 1) / 2, kEmpty);
    for (std::size_t j = 0; j < below.size(); ++j) Take(above[j / 2], below[j]);
    values.Levels.push_back(std::move(above));
  }
}

namespace {

// Appends the values of sample at time, given the time of the sample before
// (NaN for none), without pyramids.
void AppendValues(PlotSeries& series, const TrackingSample& sample, double time,
                  double previousTime) {
  // The first sample of a series has no interval and no previous pose. After that, Last always
  // holds the poses from the immediately preceding append.
  const bool first = series.Times.empty();
  series.Times.push_back(time);
  series.Interval.Values.push_back(first ? kNone : static_cast<float>(time - previousTime));
  for (int d = 0; d < kTrackedDeviceCount; ++d) {
    DeviceSeries& device = series.Devices[static_cast<std::size_t>(d)];
    const DevicePose pose = PoseOfDevice(sample, static_cast<TrackedDevice>(d));
    float values[kPlotChannelCount];
    DeviceChannelValues(pose, first ? nullptr : &series.Last[static_cast<std::size_t>(d)],
                        time - previousTime, values);
    for (int c = 0; c < kPlotChannelCount; ++c) device.Channels[c].Values.push_back(values[c]);
    device.Present = device.Present || pose.Present;
    series.Last[static_cast<std::size_t>(d)] = pose;
  }
}

}  // namespace

PlotSeries BuildPlotSeries(std::span<const TrackingSample> samples,
                           std::span<const SampleTiming> timing) {
  PlotSeries series;
  const std::size_t n = samples.size();
  // Runtime-clock intervals are used only with exactly one timing entry per sample. Otherwise
  // Interval keeps the differences of Time written by AppendValues.
  const bool timed = timing.size() == n && n > 0;
  series.Times.reserve(n);
  series.Interval.Values.reserve(n);
  for (DeviceSeries& device : series.Devices) {
    for (PlotValues& channel : device.Channels) channel.Values.reserve(n);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const double previous = i > 0 ? series.Times.back() : kNone;
    AppendValues(series, samples[i], static_cast<double>(samples[i].Time), previous);
    if (timed && i > 0) {
      series.Interval.Values[i] =
          static_cast<float>(timing[i].RuntimeTime - timing[i - 1].RuntimeTime);
    }
  }
  BuildPyramid(series.Interval);
  for (DeviceSeries& device : series.Devices) {
    // A device absent from every sample keeps empty channels and gets no pyramid.
    if (!device.Present) {
      // Nothing to draw: give the memory back.
      for (PlotValues& channel : device.Channels) channel = {};
      continue;
    }
    for (PlotValues& channel : device.Channels) BuildPyramid(channel);
  }
  return series;
}

void AppendPlotSample(PlotSeries& series, const TrackingSample& sample, double time,
                      double keepFrom) {
  const double previous = series.Times.empty() ? kNone : series.Times.back();
  AppendValues(series, sample, time, previous);
  // old is the number of samples before keepFrom, found by binary search, which relies on Times
  // being ascending.
  const std::size_t old = FirstSampleAt(series.Times, keepFrom);
  // Dropped in bulk, once the old samples are as many as the kept ones.
  if (old == 0 || old < series.Times.size() - old) return;
  const auto drop = [old](auto& values) {
    values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(old));
  };
  drop(series.Times);
  drop(series.Interval.Values);
  for (DeviceSeries& device : series.Devices) {
    for (PlotValues& channel : device.Channels) drop(channel.Values);
  }
}

ValueRange RangeOf(const PlotValues& values, std::size_t first, std::size_t last) {
  ValueRange range = kEmpty;
  // A last past the end is clamped. An empty or reversed range returns kEmpty, whose Min is
  // greater than its Max.
  last = std::min(last, values.Values.size());
  if (first >= last) return range;
  const float* raw = values.Values.data();
  // Columns without a pyramid, and spans shorter than 32 values, are scanned directly.
  if (values.Levels.empty() || last - first < 2 * kPyramidBlock) {
    for (std::size_t i = first; i < last; ++i) Take(range, raw[i]);
    return range;
  }
  // The ragged ends from the values, the rest from the pyramid, bottom up.
  while (first % kPyramidBlock != 0) Take(range, raw[first++]);
  while (last % kPyramidBlock != 0 && last > first) Take(range, raw[--last]);
  std::size_t a = first / kPyramidBlock, b = last / kPyramidBlock;
  // On each level, an odd left index or an odd right end takes that single block, then both
  // indices move up a level, where each block covers twice as many samples. Tracing a = 1, b = 6:
  // block 1 (16..31) is taken. Level 1 then takes block 1 (32..63) and block 2 (64..95). Now a = b
  // = 1 and the loop stops.
  for (std::size_t level = 0; a < b && level < values.Levels.size(); ++level) {
    const std::vector<ValueRange>& blocks = values.Levels[level];
    if (a & 1) Take(range, blocks[a++]);
    if (b & 1) Take(range, blocks[--b]);
    a >>= 1;
    b >>= 1;
  }
  return range;
}

std::size_t FirstSampleAt(std::span<const double> times, double time) {
  // lower_bound returns the first time not less than time, so a time before every sample gives 0
  // and a time after every sample gives size().
  return static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), time) -
                                  times.begin());
}

}  // namespace telvane
