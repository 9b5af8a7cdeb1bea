// Plays samples at their own timing: each is sent when as much time has
// passed since the first as its Time says.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "capture/tracking_sample.h"
#include "text/result.h"

namespace telvane {

// Calls send for every sample at the time its Time gives, from now on. With
// loop, starts again after the last sample, one mean interval later, until
// stop. Ends early when stop is set, when seconds have passed, or at the
// first error send returns, which is the failure. Gives the samples sent.
Result<uint64_t> PlayAtTakeTiming(std::span<const TrackingSample> samples, bool loop,
                                  std::optional<double> seconds, const std::atomic<bool>& stop,
                                  const std::function<Result<>(const TrackingSample&)>& send);

}  // namespace telvane
