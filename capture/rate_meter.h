// The rate samples are actually taken at, measured from a running count of
// samples over spans of at least kRateMeterSeconds.
#pragma once

#include <cstdint>
#include <optional>

namespace telvane {

inline constexpr double kRateMeterSeconds = 1.0;

struct RateMeter {
  bool Started = false;
  uint64_t CountAtStart = 0;       // the count when the span began
  double Seconds = 0.0;            // of the span so far
  std::optional<double> Achieved;  // samples per second over the last whole span
};

// Adds one frame of `seconds` with the running `count` of samples taken. A
// count that went back (a new capture) starts over.
void MeasureRate(RateMeter& meter, uint64_t count, double seconds);

}  // namespace telvane
