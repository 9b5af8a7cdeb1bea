#include "capture/rate_meter.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace telvane {
namespace {

// Each case feeds frames of (count, seconds) and expects the rate measured
// after the last one.
TEST(RateMeter, MeasuresWholeSpansOfASecondOrMore) {
  using Frames = std::vector<std::pair<uint64_t, double>>;
  const struct {
    const char* Name;
    Frames Feed;
    std::optional<double> Expected;
  } cases[] = {
      {"nothing measured before a whole second", {{0, 0.0}, {40, 0.5}, {80, 0.4}}, std::nullopt},
      {"90 samples in one second", {{10, 0.0}, {55, 0.5}, {100, 0.5}}, 90.0},
      {"frames of uneven length", {{0, 0.0}, {30, 0.25}, {75, 0.75}}, 75.0},
      {"a second span replaces the first", {{0, 0.0}, {90, 1.0}, {150, 0.5}, {210, 0.5}}, 120.0},
      {"a count that went back starts over", {{500, 0.0}, {590, 1.0}, {3, 0.1}}, std::nullopt},
      {"frames of no or bad length count nothing",
       {{0, 0.0}, {50, -1.0}, {60, 0.0}, {90, 1.0}},
       90.0},
  };
  for (const auto& c : cases) {
    RateMeter meter;
    for (const auto& [count, seconds] : c.Feed) MeasureRate(meter, count, seconds);
    EXPECT_EQ(meter.Achieved, c.Expected) << c.Name;
  }
}

}  // namespace
}  // namespace telvane
