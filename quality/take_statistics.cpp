/*
 * Computes a take's tracking figures in one pass that can be fed in pieces. StartStatistics makes
 * an accumulator and AddSamples folds batches of samples into it. SummariseStatistics reads that
 * state without changing it, so a live take can be summarised repeatedly. For every sample it
 * records the interval and timing counts, and for each built-in device and each extra device from
 * a DeviceTrack table it records tracked time, the longest loss, and speed over a baseline window.
 * Runs of low speed collect the position spread that becomes jitter. ComputeTakeStatistics runs
 * the three steps over a whole recording.
 */
#include "quality/take_statistics.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "capture/device_text.h"
#include "records/hand_joints.h"

namespace telvane {

namespace {

bool IsFinite(const ovrVector3f& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

double Distance(const ovrVector3f& a, const ovrVector3f& b) {
  const double dx = static_cast<double>(a.x) - b.x;
  const double dy = static_cast<double>(a.y) - b.y;
  const double dz = static_cast<double>(a.z) - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Ends the loss under way at time, keeping the longest.
void EndLoss(std::optional<double>& start, double time, double& longest) {
  // With no loss under way nothing changes. A non-finite length is dropped but still ends the
  // loss.
  if (!start) return;
  const double length = time - *start;
  if (std::isfinite(length) && length > longest) longest = length;
  start.reset();
}

// A loss starts at the first untracked sample and ends at the next tracked one. For example,
// untracked at 1.0 and 1.1 and tracked at 1.2 gives a 0.2 s loss.
void TrackLoss(bool tracked, double time, std::optional<double>& start, double& longest) {
  if (tracked) {
    EndLoss(start, time, longest);
  } else if (!start) {
    start = time;
  }
}

// Folds the still run under way into the finished spans when it lasted long
// enough, and empties it.
void CloseStillRun(DeviceAccumulator& device) {
  // Runs shorter than kStillSeconds are discarded. StillSquares minus |StillSum|² / n is the sum
  // of squared distances of the run's positions from their mean. It is clamped at zero against
  // rounding and added to the span totals.
  if (device.StillOpen && device.StillEnd - device.StillStart >= kStillSeconds) {
    const double n = static_cast<double>(device.StillCount);
    const double sum2 = device.StillSum[0] * device.StillSum[0] +
                        device.StillSum[1] * device.StillSum[1] +
                        device.StillSum[2] * device.StillSum[2];
    device.Spans += 1;
    device.SpanSeconds += device.StillEnd - device.StillStart;
    device.SpanSamples += device.StillCount;
    device.SpanDeviations += std::max(0.0, device.StillSquares - sum2 / n);
  }
  device.StillOpen = false;
  device.StillCount = 0;
  device.StillSum[0] = device.StillSum[1] = device.StillSum[2] = 0.0;
  device.StillSquares = 0.0;
}

void AddStillSample(DeviceAccumulator& device, double time, const ovrVector3f& position) {
  if (!device.StillOpen) {
    device.StillOpen = true;
    device.StillStart = time;
    device.StillOrigin = position;
  }
  device.StillEnd = time;
  // Offsets are measured from the run's first position rather than from the space's origin, so the
  // squares of small differences keep their precision when coordinates are large.
  const double d[3] = {static_cast<double>(position.x) - device.StillOrigin.x,
                       static_cast<double>(position.y) - device.StillOrigin.y,
                       static_cast<double>(position.z) - device.StillOrigin.z};
  device.StillCount += 1;
  for (int axis = 0; axis < 3; ++axis) device.StillSum[axis] += d[axis];
  device.StillSquares += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// Speed over the baseline and still runs, from one position sample; a sample
// without a usable position ends the tracked run.
void AddMotion(DeviceAccumulator& device, double time, const ovrVector3f* position) {
  // A missing or unusable position breaks the chain. The window is emptied, so the next speed
  // needs a full baseline of history again, and any still run ends.
  if (position == nullptr) {
    device.Recent.clear();
    CloseStillRun(device);
    return;
  }
  if (!device.Recent.empty() && !(time > device.Recent.back().Time)) {
    // Time that stands still or runs back measures no speed; the sample
    // neither starts nor ends anything.
    return;
  }
  device.Recent.push_back({time, *position});
  const double reach = time - kSpeedBaseline;
  while (device.Recent.size() >= 2 && device.Recent[1].Time <= reach) device.Recent.pop_front();
  const TimedPosition& base = device.Recent.front();
  // Until a full baseline of history exists there is no speed, and no sample can count as still.
  if (!(base.Time <= reach)) {
    CloseStillRun(device);
    return;
  }
  // The speed is the distance over the actual span to the base sample, which is at least
  // kSpeedBaseline long. For example, 3 mm moved over 0.3 s gives 0.01 m/s.
  const double speed = Distance(*position, base.Position) / (time - base.Time);
  if (!device.LargestSpeed || speed > *device.LargestSpeed) device.LargestSpeed = speed;
  // Each sample slower than kStillSpeed extends the current still run, and a faster one closes it.
  if (speed < kStillSpeed) {
    AddStillSample(device, time, *position);
  } else {
    CloseStillRun(device);
  }
}

void AddDeviceSample(DeviceAccumulator& device, const DevicePose& pose, double time, double elapsed,
                     bool gap) {
  if (pose.Present) device.Seen = true;
  const bool position = pose.Present && pose.PositionTracked;
  const bool orientation = pose.Present && pose.OrientationTracked;
  // An interval is credited as tracked when the sample before it was tracked. For example, tracked
  // at 0.0 and untracked at 0.1 adds 0.1 s.
  if (device.HavePrevious) {
    if (device.PreviousPosition) device.PositionSeconds += elapsed;
    if (device.PreviousOrientation) device.OrientationSeconds += elapsed;
  }
  device.HavePrevious = true;
  device.PreviousPosition = position;
  device.PreviousOrientation = orientation;
  TrackLoss(position, time, device.PositionLossStart, device.LongestPositionLoss);
  TrackLoss(orientation, time, device.OrientationLossStart, device.LongestOrientationLoss);
  // A gap repeats the sample before it: it tells nothing about motion.
  if (gap) return;
  // A non-finite position or time counts as untracked for motion, which ends the speed window and
  // the still run.
  const bool usable = position && IsFinite(pose.Pose.Position) && std::isfinite(time);
  AddMotion(device, time, usable ? &pose.Pose.Position : nullptr);
}

// Nearest-rank percentile: the rank is ceil(fraction × n) clamped to 1..n, so 200 intervals at
// 0.99 give the 198th smallest. nth_element reorders values, so the caller passes a copy, and it
// is called only with a non-empty vector.
double NearestRank(std::vector<double>& values, double fraction) {
  const auto n = values.size();
  auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(n)));
  rank = std::clamp<std::size_t>(rank, 1, n);
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank - 1),
                   values.end());
  return values[rank - 1];
}

DeviceStatistics SummariseDevice(const DeviceAccumulator& accumulator, TrackedDevice which,
                                 double duration, double lastTime) {
  // Works on a copy, so the open still run and the open losses can be closed at lastTime while the
  // accumulator stays able to take more samples.
  DeviceAccumulator device = accumulator;
  CloseStillRun(device);
  EndLoss(device.PositionLossStart, lastTime, device.LongestPositionLoss);
  EndLoss(device.OrientationLossStart, lastTime, device.LongestOrientationLoss);
  DeviceStatistics result;
  result.Device = which;
  // With zero duration (one sample, or all samples at the same time), each share is 0 or 1
  // according to the last sample's state.
  if (duration > 0.0) {
    result.PositionTrackedShare = std::clamp(device.PositionSeconds / duration, 0.0, 1.0);
    result.OrientationTrackedShare = std::clamp(device.OrientationSeconds / duration, 0.0, 1.0);
  } else {
    result.PositionTrackedShare = device.PreviousPosition ? 1.0 : 0.0;
    result.OrientationTrackedShare = device.PreviousOrientation ? 1.0 : 0.0;
  }
  result.LongestPositionLoss = device.LongestPositionLoss;
  result.LongestOrientationLoss = device.LongestOrientationLoss;
  result.StillSpans = device.Spans;
  result.StillSeconds = device.SpanSeconds;
  // Jitter is the root-mean-square distance of every still-span sample from its own span's mean
  // position. It is left unset when there is no span.
  if (device.SpanSamples > 0) {
    result.Jitter = std::sqrt(device.SpanDeviations / static_cast<double>(device.SpanSamples));
  }
  result.LargestSpeed = device.LargestSpeed;
  return result;
}

int32_t AddExtra(StatisticsAccumulator& accumulator, std::string name, std::string key) {
  ExtraDeviceAccumulator extra;
  extra.Name = std::move(name);
  extra.Key = std::move(key);
  // Met after the first sample: not tracked from the take's start until now.
  if (accumulator.Samples > 1) {
    AddDeviceSample(extra.Figures, DevicePose{}, accumulator.FirstTime, 0.0, false);
  }
  accumulator.Extras.push_back(std::move(extra));
  // The index of the new accumulator in Extras, as stored in ExtraOfDevice, HandExtras and
  // GazeExtra.
  return static_cast<int32_t>(accumulator.Extras.size() - 1);
}

std::string KeyOf(const std::string& name) {
  std::string key;
  for (const char c : name) {
    // Letters and digits are lower-cased and every other byte becomes an underscore, e.g. "Waist
    // Tracker 2" becomes "waist_tracker_2".
    key += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
  }
  return key;
}

// Gives every device of the table met so far its accumulator.
void MeetDevices(StatisticsAccumulator& accumulator, const DeviceTrack& devices) {
  // Entries are met in table order, starting from the first index with no accumulator yet. Each
  // gets an index into Extras or -1, so ExtraOfDevice stays parallel to devices.Devices.
  while (accumulator.ExtraOfDevice.size() < devices.Devices.size()) {
    const DeviceEntry& entry = devices.Devices[accumulator.ExtraOfDevice.size()];
    int32_t extra = -1;
    switch (entry.Kind) {
      case DeviceKind::Tracker:
      // Every tracker or controller entry gets its own accumulator, even when two share a name.
      case DeviceKind::Controller: {
        std::string name = SafeDeviceText(entry.Name);
        std::string key = "tracker:" + KeyOf(name);
        extra = AddExtra(accumulator, std::move(name), std::move(key));
        break;
      }
      case DeviceKind::HandJoint:
        // All joints of one hand share a single accumulator, created when the first of them is
        // met. A joint whose hand is neither 0 nor 1 gets -1 and is ignored.
        if (entry.Hand == 0 || entry.Hand == 1) {
          int32_t& hand = accumulator.HandExtras[entry.Hand];
          if (hand < 0) {
            hand = AddExtra(accumulator, entry.Hand == 0 ? "Left hand joints" : "Right hand joints",
                            entry.Hand == 0 ? "left_hand_joints" : "right_hand_joints");
          }
          extra = hand;
        }
        break;
      case DeviceKind::Gaze:
        // All gaze entries share one accumulator.
        if (accumulator.GazeExtra < 0) {
          accumulator.GazeExtra = AddExtra(accumulator, "Eye gaze", "eye_gaze");
        }
        extra = accumulator.GazeExtra;
        break;
    }
    accumulator.ExtraOfDevice.push_back(extra);
  }
}

DevicePose PoseOfLocation(const DeviceLocation& location) {
  DevicePose pose;
  pose.Present = true;
  pose.PositionTracked = (location.Flags & kDevicePositionTracked) != 0;
  pose.OrientationTracked = (location.Flags & kDeviceOrientationTracked) != 0;
  pose.Pose = location.Pose;
  return pose;
}

// The trackers, joints and gaze of one sample: a device without a state in
// it is not tracked then; a hand's joints count by its wrist.
void AddDeviceStates(StatisticsAccumulator& accumulator, const DeviceTrack& devices,
                     std::span<const DeviceState> states, double time, double elapsed, bool gap) {
  MeetDevices(accumulator, devices);
  std::vector<DevicePose>& poses = accumulator.ExtraPoses;
  // Every extra starts the sample as absent, so one with no state in this frame counts as not
  // tracked.
  poses.assign(accumulator.Extras.size(), DevicePose{});
  for (const DeviceState& state : states) {
    if (state.Device >= accumulator.ExtraOfDevice.size()) continue;
    const int32_t extra = accumulator.ExtraOfDevice[state.Device];
    if (extra < 0) continue;
    const DeviceEntry& entry = devices.Devices[state.Device];
    // Only the wrist joint supplies its hand's pose; the other joints are skipped.
    if (entry.Kind == DeviceKind::HandJoint && entry.Joint != kHandWristJoint) continue;
    poses[static_cast<std::size_t>(extra)] = PoseOfLocation(state.Location);
  }
  for (std::size_t e = 0; e < accumulator.Extras.size(); ++e) {
    AddDeviceSample(accumulator.Extras[e].Figures, poses[e], time, elapsed, gap);
  }
}

}  // namespace

StatisticsAccumulator StartStatistics(std::optional<double> statedRate, bool timingRecorded) {
  StatisticsAccumulator accumulator;
  accumulator.StatedRate = statedRate;
  accumulator.TimingRecorded = timingRecorded;
  return accumulator;
}

void AddSamples(StatisticsAccumulator& accumulator, std::span<const TrackingSample> samples,
                std::span<const SampleTiming> timing, const DeviceTrack* devices,
                std::size_t firstFrame) {
  // Timing is used only with one entry per sample. Otherwise times come from each sample's Time,
  // and no timing counts or gaps are taken.
  const bool timed = !timing.empty() && timing.size() == samples.size();
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const TrackingSample& sample = samples[i];
    const double time = timed ? timing[i].RuntimeTime : static_cast<double>(sample.Time);
    bool gap = false;
    if (timed) {
      CountTiming(timing[i], accumulator.Timing);
      gap = (timing[i].Flags & kSampleGap) != 0;
    }
    double elapsed = 0.0;
    // Samples counts across calls, so the first time is set once for the whole take even when
    // samples arrive in batches.
    if (accumulator.Samples == 0) {
      accumulator.FirstTime = time;
    } else {
      const double interval = time - accumulator.LastTime;
      // A non-finite interval is neither recorded nor counted as elapsed. A negative one is
      // recorded for the percentiles but adds no elapsed time.
      if (std::isfinite(interval)) {
        accumulator.Intervals.push_back(interval);
        accumulator.MaxInterval = std::max(accumulator.MaxInterval, interval);
        elapsed = std::max(0.0, interval);
      }
    }
    accumulator.LastTime = time;
    accumulator.Samples += 1;
    for (int d = 0; d < kTrackedDeviceCount; ++d) {
      const auto which = static_cast<TrackedDevice>(d);
      AddDeviceSample(accumulator.Devices[static_cast<std::size_t>(d)], PoseOfDevice(sample, which),
                      time, elapsed, gap);
    }
    if (devices != nullptr) {
      // firstFrame + i maps this batch's sample to its frame in the device table, so each batch
      // must come with the index of its first sample in the take.
      AddDeviceStates(accumulator, *devices, FrameStates(*devices, firstFrame + i), time, elapsed,
                      gap);
    }
  }
}

TakeStatistics SummariseStatistics(const StatisticsAccumulator& accumulator) {
  TakeStatistics result;
  result.Samples = accumulator.Samples;
  result.StatedRate = accumulator.StatedRate;
  const double duration = accumulator.LastTime - accumulator.FirstTime;
  // A negative or non-finite duration becomes 0. The achieved rate counts intervals rather than
  // samples: 101 samples over 2 s give 50 Hz.
  result.Duration = std::isfinite(duration) ? std::max(0.0, duration) : 0.0;
  if (result.Samples > 1 && result.Duration > 0.0) {
    result.AchievedRate = static_cast<double>(result.Samples - 1) / result.Duration;
  }
  if (!accumulator.Intervals.empty()) {
    std::vector<double> intervals = accumulator.Intervals;
    result.IntervalP50 = NearestRank(intervals, 0.50);
    result.IntervalP99 = NearestRank(intervals, 0.99);
    result.IntervalMax = accumulator.MaxInterval;
  }
  result.TimingRecorded = accumulator.TimingRecorded;
  result.LateSamples = accumulator.Timing.Late;
  result.FilledSamples = accumulator.Timing.Filled;
  result.MissingSamples = accumulator.Timing.Gap;
  for (int d = 0; d < kTrackedDeviceCount; ++d) {
    const DeviceAccumulator& device = accumulator.Devices[static_cast<std::size_t>(d)];
    // Built-in devices never present in any sample are left out, and the same holds for extras
    // below.
    if (!device.Seen) continue;
    result.Devices.push_back(SummariseDevice(device, static_cast<TrackedDevice>(d), result.Duration,
                                             accumulator.LastTime));
    result.Devices.back().Name = TrackedDeviceName(static_cast<TrackedDevice>(d));
    result.Devices.back().Key = TrackedDeviceKey(static_cast<TrackedDevice>(d));
  }
  for (const ExtraDeviceAccumulator& extra : accumulator.Extras) {
    if (!extra.Figures.Seen) continue;
    result.Devices.push_back(
        SummariseDevice(extra.Figures, TrackedDevice::Head, result.Duration, accumulator.LastTime));
    result.Devices.back().Name = extra.Name;
    result.Devices.back().Key = extra.Key;
  }
  return result;
}

// Replaces the rate and timing counts of statistics already computed. A null timing marks the
// counts as not recorded and zeroes them.
void UseCaptureTiming(TakeStatistics& stats, std::optional<double> statedRate,
                      const TimingCounts* timing) {
  stats.StatedRate = statedRate;
  stats.TimingRecorded = timing != nullptr;
  stats.LateSamples = timing != nullptr ? timing->Late : 0;
  stats.FilledSamples = timing != nullptr ? timing->Filled : 0;
  stats.MissingSamples = timing != nullptr ? timing->Gap : 0;
}

TakeStatistics ComputeTakeStatistics(std::span<const TrackingSample> samples,
                                     std::span<const SampleTiming> timing,
                                     std::optional<double> statedRate, const DeviceTrack* devices) {
  // Timing counts as recorded whenever a non-empty timing span is passed.
  StatisticsAccumulator accumulator = StartStatistics(statedRate, !timing.empty());
  AddSamples(accumulator, samples, timing, devices);
  return SummariseStatistics(accumulator);
}

}  // namespace telvane
