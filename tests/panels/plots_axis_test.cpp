#include <gtest/gtest.h>

#include "panels/plots_window.h"

namespace telvane {

TEST(PlotsAxis, TicksAtRoundStepsWithTheDecimalsTheyNeed) {
  const struct {
    double Span;
    int Width;
    double Step;
  } steps[] = {
      {10.0, 600, 2.0},       // 6 labels of 60 px with room between: 1.7 s, rounded up
      {60.0, 600, 10.0},      // 6 a label would do: the next round step
      {0.5, 600, 0.1},        // a zoomed-in take
      {3600.0, 300, 2000.0},  // an hour in a narrow window
  };
  for (const auto& s : steps) {
    EXPECT_DOUBLE_EQ(TimeAxisStep(s.Span, s.Width, 60.0f), s.Step) << s.Span << " s";
  }
  EXPECT_EQ(TimeAxisText(12.0, 1.0), "12 s");
  EXPECT_EQ(TimeAxisText(12.5, 0.5), "12.5 s");
  EXPECT_EQ(TimeAxisText(0.25, 0.05), "0.25 s");
  EXPECT_EQ(TimeAxisText(-0.0, 1.0), "0 s");
}

TEST(PlotsAxis, AStillSeriesIsAFlatLineNotItsRoundingNoise) {
  // Float rounding of a still position 1.7 m up: a few 1e-7 apart.
  EXPECT_GT(ScaleSpan(1.6999999f, 1.7000002f), 0.0003f);
  EXPECT_FLOAT_EQ(ScaleSpan(0.0f, 0.0f), 1e-3f);
  EXPECT_FLOAT_EQ(ScaleSpan(-2000.0f, 10.0f), 2.0f);
}

}  // namespace telvane
