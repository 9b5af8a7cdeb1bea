#include "quality/take_trim.h"

#include <cmath>
#include <cstdio>

namespace telvane {

std::vector<TrackingSample> TrimSamples(std::span<const TrackingSample> samples, TimeRange range) {
  std::vector<TrackingSample> trimmed;
  for (const TrackingSample& sample : samples) {
    const double time = static_cast<double>(sample.Time);
    if (!(time >= range.From && time <= range.To)) continue;
    TrackingSample& kept = trimmed.emplace_back(sample);
    kept.Time = static_cast<float>(time - range.From);
  }
  return trimmed;
}

namespace {

bool InRange(const TrackingSample& sample, TimeRange range) {
  const double time = static_cast<double>(sample.Time);
  return time >= range.From && time <= range.To;
}

}  // namespace

std::vector<SampleTiming> TrimTiming(std::span<const TrackingSample> samples,
                                     std::span<const SampleTiming> timing, TimeRange range) {
  std::vector<SampleTiming> trimmed;
  for (std::size_t i = 0; i < samples.size() && i < timing.size(); ++i) {
    if (InRange(samples[i], range)) trimmed.push_back(timing[i]);
  }
  return trimmed;
}

DeviceTrack TrimDevices(std::span<const TrackingSample> samples, const DeviceTrack& devices,
                        TimeRange range) {
  DeviceTrack trimmed;
  trimmed.Devices = devices.Devices;
  trimmed.MostLeftOut = devices.MostLeftOut;
  for (std::size_t i = 0; i < samples.size() && i < FrameCount(devices); ++i) {
    if (InRange(samples[i], range)) AppendStates(trimmed, FrameStates(devices, i));
  }
  return trimmed;
}

std::vector<TakeMarker> TrimMarkers(std::span<const TakeMarker> markers, TimeRange range) {
  std::vector<TakeMarker> trimmed;
  for (const TakeMarker& marker : markers) {
    if (!(marker.Time >= range.From && marker.Time <= range.To)) continue;
    trimmed.push_back({marker.Time - range.From, marker.Name});
  }
  return trimmed;
}

Result<> CheckTrimRange(TimeRange range, double first, double last) {
  char text[160];
  if (!std::isfinite(range.From) || !std::isfinite(range.To)) {
    return Fail("--from and --to need numbers of seconds");
  }
  if (range.From > range.To) {
    std::snprintf(text, sizeof text, "--from %g is after --to %g", range.From, range.To);
    return Fail(text);
  }
  // A little slack for times printed with fewer digits than they have.
  const double slack = 5e-4;
  if (range.From < first - slack || range.To > last + slack || !(first <= last)) {
    std::snprintf(text, sizeof text, "--from %g --to %g lies outside the take (%g to %g s)",
                  range.From, range.To, first, last);
    return Fail(text);
  }
  return Done{};
}

}  // namespace telvane
