/*
 * Checks frame pacing: PacingRate picks the rate, CreateFramePacer turns it and the counter
 * frequency into a period in ticks and a first deadline, and TicksToWait, called at each frame's
 * end, returns the wait and advances the deadline. A VsyncProbe decides whether pacing is needed,
 * either at once when no swap interval was set or after kProbeFrames observed periods.
 */
#include "app/present/frame_pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace telvane {

TEST(FramePacing, RateIsTheDisplaysOrNinety) {
  const struct {
    int display;
    int expected;
  } cases[] = {{0, 90}, {-1, 90}, {60, 60}, {144, 144}, {1, 1}};
  for (const auto& c : cases) EXPECT_EQ(PacingRate(c.display), c.expected) << c.display;
}

TEST(FramePacing, FirstDeadlineIsOnePeriodAhead) {
  // 1000000 / 100 gives a period of 10000 ticks, and the first deadline is the start count 5000
  // plus one period.
  const FramePacer pacer = CreateFramePacer(100, 1000000, 5000);
  EXPECT_EQ(pacer.Period, 10000);
  EXPECT_EQ(pacer.NextDeadline, 15000);
}

// Frequency 1000 ticks per second and rate 100 Hz: a period of 10 ticks,
// first deadline at 10.
TEST(FramePacing, WaitsKeepTheCadence) {
  struct Step {
    int64_t frameEnd;
    int64_t wait;
    int64_t nextDeadline;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"quick frames wait for their deadline", {{2, 8, 20}, {13, 7, 30}, {30, 0, 40}}},
      {"a slightly late frame keeps the cadence without waiting",
       {{14, 0, 20}, {21, 0, 30}, {25, 5, 40}}},
      {"a frame a whole period late restarts the cadence from its end",
       {{20, 0, 30}, {95, 0, 105}, {97, 8, 115}}},
  };
  // A frame less than a period late moves the deadline on from the old one (14 against 10 gives
  // 20). A frame a full period late (20 against 10) restarts it from the frame's end, 20 + 10 =
  // 30.
  for (const auto& c : cases) {
    FramePacer pacer = CreateFramePacer(100, 1000, 0);
    for (const Step& step : c.steps) {
      EXPECT_EQ(TicksToWait(pacer, step.frameEnd), step.wait) << c.name << " at " << step.frameEnd;
      EXPECT_EQ(pacer.NextDeadline, step.nextDeadline) << c.name << " at " << step.frameEnd;
    }
  }
}

TEST(FramePacing, ProbeWithoutSwapIntervalPacesAtOnce) {
  const VsyncProbe refused = CreateVsyncProbe(false);
  EXPECT_TRUE(refused.Decided);
  EXPECT_TRUE(refused.NeedsPacing);
  const VsyncProbe accepted = CreateVsyncProbe(true);
  EXPECT_FALSE(accepted.Decided);
}

TEST(FramePacing, ProbeJudgesTheMedianFramePeriod) {
  const struct {
    const char* name;
    int refreshRate;
    double firstPeriod;  // the start-up frame
    double period;       // every later one
    bool needsPacing;
  } cases[] = {
      {"presenting waits at 60 Hz", 60, 0.5, 1.0 / 60.0, false},
      {"presenting returns at once", 60, 0.5, 0.001, true},
      {"unknown rate judged against 90 Hz", 0, 0.0, 0.004, true},
      {"slow frames need no pacing", 90, 0.0, 0.010, false},
  };
  for (const auto& c : cases) {
    VsyncProbe probe = CreateVsyncProbe(true);
    ObserveFramePeriod(probe, c.firstPeriod, c.refreshRate);
    // With the start-up frame this makes kProbeFrames - 1 observations, one short of a decision;
    // the median outvotes that start-up frame.
    for (int i = 1; i < kProbeFrames - 1; ++i) ObserveFramePeriod(probe, c.period, c.refreshRate);
    EXPECT_FALSE(probe.Decided) << c.name;
    ObserveFramePeriod(probe, c.period, c.refreshRate);
    EXPECT_TRUE(probe.Decided) << c.name;
    EXPECT_EQ(probe.NeedsPacing, c.needsPacing) << c.name;
    // Once decided, later frames change nothing.
    ObserveFramePeriod(probe, c.needsPacing ? 1.0 : 0.0, c.refreshRate);
    EXPECT_EQ(probe.NeedsPacing, c.needsPacing) << c.name;
  }
}

}  // namespace telvane
