/*
 * Measures the achieved rate over spans of at least kRateMeterSeconds. The first call, or one
 * whose count or time went back, starts a span, and each later call that closes a span stores its
 * rate and starts the next.
 */
#include "capture/rate_meter.h"

#include <cmath>

namespace telvane {

void MeasureRate(RateMeter& meter, uint64_t count, double takenSeconds) {
  if (!std::isfinite(takenSeconds)) return;
  if (!meter.Started || count < meter.CountAtStart || takenSeconds < meter.SecondsAtStart) {
    meter = RateMeter{true, count, takenSeconds, std::nullopt};
    return;
  }
  const double span = takenSeconds - meter.SecondsAtStart;
  if (span < kRateMeterSeconds) return;
  // For example, a count going from 180 to 270 over 1.0 s stores 90.
  meter.Achieved = static_cast<double>(count - meter.CountAtStart) / span;
  meter.CountAtStart = count;
  meter.SecondsAtStart = takenSeconds;
}

}  // namespace telvane
