// What the plots draw: per device, position x/y/z, orientation angles and
// linear and angular speed for every sample, with min/max pyramids so that
// any time range reduces to two values per pixel column in a few steps; the
// sample interval; and the spans in which a device was not tracked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "capture/sample_timing.h"
#include "capture/tracking_sample.h"
#include "quality/tracked_device.h"

namespace telvane {

enum class PlotChannel : uint8_t {
  PositionX,
  PositionY,
  PositionZ,
  Yaw,
  Pitch,
  Roll,
  LinearSpeed,   // metres per second, from one sample to the next
  AngularSpeed,  // radians per second, likewise
  Lost,          // 1 where position or orientation was not tracked, else 0
};
inline constexpr int kPlotChannelCount = 9;

// The values of one quantity for every sample (NaN where there is none: not
// tracked, or no earlier sample for a speed), and its pyramid: level k holds
// the minimum and maximum of each block of kPyramidBlock << k samples.
inline constexpr std::size_t kPyramidBlock = 16;

struct ValueRange {
  float Min;
  float Max;
};

struct PlotValues {
  std::vector<float> Values;
  std::vector<std::vector<ValueRange>> Levels;
};

struct DeviceSeries {
  bool Present = false;  // in some sample
  std::array<PlotValues, kPlotChannelCount> Channels;
};

struct PlotSeries {
  std::vector<double> Times;  // every sample's time, seconds
  PlotValues Interval;        // seconds since the sample before (NaN for the first)
  std::array<DeviceSeries, kTrackedDeviceCount> Devices;
  // For appending: the last sample's poses.
  std::array<DevicePose, kTrackedDeviceCount> Last;
};

// Channel values of one device in one sample; previous (may be null) gives
// the speeds over elapsed seconds.
void DeviceChannelValues(const DevicePose& pose, const DevicePose* previous, double elapsed,
                         float (&values)[kPlotChannelCount]);

// Builds the pyramid of values.
void BuildPyramid(PlotValues& values);

// The series of a recording, placed at the samples' Time, with pyramids.
// timing (empty, or one per sample) gives the intervals on the runtime's
// clock.
PlotSeries BuildPlotSeries(std::span<const TrackingSample> samples,
                           std::span<const SampleTiming> timing);

// Appends one sample at time (a live series: no pyramids), and drops what
// lies before keepFrom once that is as much as is kept.
void AppendPlotSample(PlotSeries& series, const TrackingSample& sample, double time,
                      double keepFrom);

// The smallest and largest finite value of samples [first, last); Min >
// Max when there is none.
ValueRange RangeOf(const PlotValues& values, std::size_t first, std::size_t last);

// The index of the first sample at or after time (Times ascending; samples
// out of order only make a column wider).
std::size_t FirstSampleAt(std::span<const double> times, double time);

}  // namespace telvane
