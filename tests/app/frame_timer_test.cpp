/*
 * Checks FrameTimer: Tick returns the counts since LastCount times SecondsPerCount, then stores
 * the new count.
 */
#include "app/shell/frame_timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace telvane {

TEST(FrameTimer, TickReturnsSecondsSincePreviousTick) {
  struct Case {
    const char* name;
    int64_t frequency;
    int64_t start;
    std::vector<int64_t> counts;
    std::vector<double> seconds;
  };
  // The case far from zero needs the difference taken in whole counts before scaling, since 2^62 +
  // 10^8 as a double is off by up to 256 counts. A repeated count gives exactly zero. A count
  // moving back is not clamped: 4000 - 5000 at 1000 Hz gives -1 second.
  const Case cases[] = {
      {"nanosecond counter",
       1000000000,
       0,
       {16666667, 33333334, 33333334},
       {0.016666667, 0.016666667, 0.0}},
      {"slow counter", 10, 100, {105, 130}, {0.5, 2.5}},
      {"counter far from zero",
       1000000000,
       int64_t{1} << 62,
       {(int64_t{1} << 62) + 100000000},
       {0.1}},
      {"counter moving back gives negative seconds", 1000, 5000, {4000}, {-1.0}},
  };
  for (const Case& c : cases) {
    FrameTimer timer = CreateFrameTimer(c.start, c.frequency);
    for (std::size_t i = 0; i < c.counts.size(); ++i) {
      EXPECT_DOUBLE_EQ(Tick(timer, c.counts[i]), c.seconds[i]) << c.name << " tick " << i;
      EXPECT_EQ(timer.LastCount, c.counts[i]) << c.name;
    }
  }
}

TEST(FrameTimer, RealCounterAdvances) {
  FrameTimer timer = CreateFrameTimer();
  ASSERT_GT(timer.SecondsPerCount, 0.0);
  const double first = Tick(timer);
  const double second = Tick(timer);
  EXPECT_GE(first, 0.0);
  EXPECT_GE(second, 0.0);
  EXPECT_LT(first + second, 1.0);
}

}  // namespace telvane
