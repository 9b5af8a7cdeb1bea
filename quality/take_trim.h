// A stretch of a take for a trimmed export: the samples from In to Out, their
// times counted from In. The take itself is never changed.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/device_track.h"
#include "capture/sample_timing.h"
#include "capture/take_marker.h"
#include "capture/tracking_sample.h"
#include "text/result.h"

namespace telvane {

struct TimeRange {
  double From = 0.0;  // seconds on the recording clock
  double To = 0.0;
};

// The samples whose Time lies in [From, To], in order, each Time less From.
std::vector<TrackingSample> TrimSamples(std::span<const TrackingSample> samples, TimeRange range);

// The timing and the frames of devices of the same samples (those of
// samples whose Time lies in the range), for a trimmed export of a take that
// has them. Samples past the end of timing or devices get none.
std::vector<SampleTiming> TrimTiming(std::span<const TrackingSample> samples,
                                     std::span<const SampleTiming> timing, TimeRange range);
DeviceTrack TrimDevices(std::span<const TrackingSample> samples, const DeviceTrack& devices,
                        TimeRange range);

// The markers whose Time lies in [From, To], in order, each Time less From.
std::vector<TakeMarker> TrimMarkers(std::span<const TakeMarker> markers, TimeRange range);

// Whether the stretch from `from` to `to` (an end not given is the take's)
// can be cut from a take whose samples run from first to last seconds; when
// not, the failure names the end that is wrong ("--from 5 is after --to 2",
// "--from 10 is after the take's end (5 s)", ...).
Result<> CheckTrimRange(std::optional<double> from, std::optional<double> to, double first,
                        double last);

}  // namespace telvane
