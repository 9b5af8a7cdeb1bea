/*
 * Cuts a stretch out of a take's parallel streams (samples, their timing, device frames and
 * markers), keeping the entries whose time lies in the closed range; samples and markers also get
 * their times shifted so the stretch starts at zero. TrimTiming and TrimDevices choose entries by
 * the time of the sample at the same index, so they line up with TrimSamples only when given the
 * same samples span. CheckTrimRange tests the requested ends against the take's first and last
 * times.
 */
#include "quality/take_trim.h"

#include <cmath>
#include <cstdio>

namespace telvane {

std::vector<TrackingSample> TrimSamples(std::span<const TrackingSample> samples, TimeRange range) {
  std::vector<TrackingSample> trimmed;
  for (const TrackingSample& sample : samples) {
    const double time = static_cast<double>(sample.Time);
    // The negated test also drops a NaN time; both ends are inclusive, so a sample exactly at To
    // is kept.
    if (!(time >= range.From && time <= range.To)) continue;
    TrackingSample& kept = trimmed.emplace_back(sample);
    // Subtracts in double, then narrows to float: From 2.0 and a time of 2.5 give 0.5.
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
  // Stops at the shorter of samples and timing.
  for (std::size_t i = 0; i < samples.size() && i < timing.size(); ++i) {
    if (InRange(samples[i], range)) trimmed.push_back(timing[i]);
  }
  return trimmed;
}

DeviceTrack TrimDevices(std::span<const TrackingSample> samples, const DeviceTrack& devices,
                        TimeRange range) {
  DeviceTrack trimmed;
  // The device table and MostLeftOut are copied whole; only the per-frame states are filtered.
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
    // Markers are filtered by their own double time, with no float round trip.
    if (!(marker.Time >= range.From && marker.Time <= range.To)) continue;
    trimmed.push_back({marker.Time - range.From, marker.Name});
  }
  return trimmed;
}

Result<> CheckTrimRange(std::optional<double> from, std::optional<double> to, double first,
                        double last) {
  char text[160];
  // Non-finite ends are rejected before any comparison.
  if ((from && !std::isfinite(*from)) || (to && !std::isfinite(*to))) {
    return Fail("--from and --to need numbers of seconds");
  }
  if (from && to && *from > *to) {
    std::snprintf(text, sizeof text, "--from %g is after --to %g", *from, *to);
    return Fail(text);
  }
  // Written negated so a NaN first or last also fails.
  if (!(first <= last)) {
    std::snprintf(text, sizeof text, "the take's times do not run forwards (%g to %g s)", first,
                  last);
    return Fail(text);
  }
  // A little slack for times printed with fewer digits than they have.
  const double slack = 5e-4;
  // Runs both ends through the same checks so each message names its option; an end not given is
  // skipped.
  const struct {
    const char* Option;
    const std::optional<double>& Time;
  } ends[] = {{"--from", from}, {"--to", to}};
  for (const auto& end : ends) {
    if (!end.Time) continue;
    // With the slack, a first of 1.0 still accepts --from 0.9996.
    if (*end.Time < first - slack) {
      std::snprintf(text, sizeof text, "%s %g is before the take's start (%g s)", end.Option,
                    *end.Time, first);
      return Fail(text);
    }
    if (*end.Time > last + slack) {
      std::snprintf(text, sizeof text, "%s %g is after the take's end (%g s)", end.Option,
                    *end.Time, last);
      return Fail(text);
    }
  }
  return Done{};
}

}  // namespace telvane
