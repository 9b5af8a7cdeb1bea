// The rate samples are actually taken at: a running count of the samples
// taken and the capture side's time of the newest, over spans of at least
// kRateMeterSeconds. Measured on the capture side's clock, a capture that
// keeps to its grid reads as its rate exactly, however the frames fall.
#pragma once

#include <cstdint>
#include <optional>

namespace telvane {

inline constexpr double kRateMeterSeconds = 1.0;

struct RateMeter {
  bool Started = false;
  uint64_t CountAtStart = 0;       // the count when the span began
  double SecondsAtStart = 0.0;     // the newest sample's time then
  std::optional<double> Achieved;  // samples per second over the last whole span
};

// Takes the running count of samples taken and the time (seconds on the
// capture side's clock) the newest was taken at. A count or time that went
// back (a new capture) starts over.
void MeasureRate(RateMeter& meter, uint64_t count, double takenSeconds);

}  // namespace telvane
