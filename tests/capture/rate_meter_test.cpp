/*
 * Tests RateMeter, fed once per frame with the cumulative sample count and the time of the newest
 * sample on the capture side's clock. A rate is set only when a whole second of that clock has
 * passed since the span started; it is the count difference over the time difference, and that end
 * point starts the next span. A count or time that goes back starts over and clears the rate, and
 * a NaN time is not counted. For example, (0, 0.0) then (110, 1.1) gives 110 / 1.1 = 100. In the
 * replacing case, 90 / 1.0 is followed by (210 - 90) / (2.0 - 1.0) = 120.
 */
#include "capture/rate_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace telvane {
namespace {

// Each case feeds (count, time of the newest sample) as frames see them and
// expects the rate measured after the last one.
TEST(RateMeter, MeasuresWholeSpansOfTheCaptureSidesClock) {
  using Frames = std::vector<std::pair<uint64_t, double>>;
  const struct {
    const char* Name;
    Frames Feed;
    std::optional<double> Expected;
  } cases[] = {
      {"nothing measured before a whole second", {{0, 5.0}, {40, 5.4}, {80, 5.9}}, std::nullopt},
      {"90 samples in one second", {{10, 2.0}, {55, 2.5}, {100, 3.0}}, 90.0},
      {"the span ends at the newest sample, not at the frame",
       {{0, 0.0}, {30, 0.3}, {99, 0.99}, {110, 1.1}},
       100.0},
      {"a second span replaces the first", {{0, 0.0}, {90, 1.0}, {150, 1.5}, {210, 2.0}}, 120.0},
      {"a count that went back starts over", {{500, 7.0}, {590, 8.0}, {3, 8.1}}, std::nullopt},
      {"a time that went back starts over", {{0, 7.0}, {90, 8.0}, {95, 1.0}}, std::nullopt},
      {"no time yet counts nothing", {{0, NAN}, {0, 1.0}, {90, 2.0}}, 90.0},
  };
  for (const auto& c : cases) {
    RateMeter meter;
    // Each case uses a fresh meter fed its frames in order.
    for (const auto& [count, seconds] : c.Feed) MeasureRate(meter, count, seconds);
    ASSERT_EQ(meter.Achieved.has_value(), c.Expected.has_value()) << c.Name;
    if (c.Expected) {
      EXPECT_NEAR(*meter.Achieved, *c.Expected, 1e-9) << c.Name;
    }
  }
}

}  // namespace
}  // namespace telvane
