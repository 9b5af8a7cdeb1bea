#include "capture/rate_meter.h"

#include <cmath>

namespace telvane {

void MeasureRate(RateMeter& meter, uint64_t count, double seconds) {
  if (!meter.Started || count < meter.CountAtStart) {
    meter = RateMeter{true, count, 0.0, std::nullopt};
    return;
  }
  if (std::isfinite(seconds) && seconds > 0.0) meter.Seconds += seconds;
  if (meter.Seconds < kRateMeterSeconds) return;
  meter.Achieved = static_cast<double>(count - meter.CountAtStart) / meter.Seconds;
  meter.CountAtStart = count;
  meter.Seconds = 0.0;
}

}  // namespace telvane
