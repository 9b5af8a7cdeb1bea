/*
 * Checks BarMarks, which places the marks of a value above and below a bar's text, and BarTooltip,
 * which explains a bar from its label.
 */
#include "panels/value_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace telvane {
namespace {

// A bar 200 pixels wide and 19 high with 3 pixels of vertical padding: the
// value's 13-pixel text lies between y 3 and 16, the marks outside it, where
// Dear ImGui's handle of 3 pixels would stand.
TEST(ValueBar, MarksFollowTheValueAndStayOffTheDigits) {
  // The left edge of the marks runs from x 102 to 295, 2 pixels in from the left and a mark's
  // width plus 2 in from the right, so 0.5 of that 193-pixel run gives 198.5; values past the
  // range clamp to its ends, and a range of zero width puts the marks at the left.
  const BarRect frame{100.0f, 50.0f, 300.0f, 69.0f};
  const struct {
    float Value, Min, Max;
    float X0;  // the marks' left edge
  } cases[] = {
      {0.0f, 0.0f, 1.0f, 102.0f},  {1.0f, 0.0f, 1.0f, 295.0f},   {0.5f, 0.0f, 1.0f, 198.5f},
      {0.0f, -1.0f, 1.0f, 198.5f}, {-1.0f, -1.0f, 1.0f, 102.0f}, {7.0f, 0.0f, 1.0f, 295.0f},
      {-3.0f, 0.0f, 1.0f, 102.0f}, {0.5f, 1.0f, 1.0f, 102.0f},
  };
  for (const auto& c : cases) {
    BarRect top{};
    BarRect bottom{};
    BarMarks(frame, c.Value, c.Min, c.Max, 3.0f, 3.0f, top, bottom);
    const std::string name = std::to_string(c.Value) + " in " + std::to_string(c.Min);
    EXPECT_FLOAT_EQ(top.X0, c.X0) << name;
    EXPECT_FLOAT_EQ(top.X1, c.X0 + 3.0f) << name;
    EXPECT_EQ(bottom.X0, top.X0) << name;
    EXPECT_EQ(top.Y0, 50.0f);
    EXPECT_LE(top.Y1, 53.0f) << "the top mark reaches the text";
    EXPECT_GE(bottom.Y0, 66.0f) << "the bottom mark reaches the text";
    EXPECT_EQ(bottom.Y1, 69.0f);
  }
  BarRect top{};
  BarRect bottom{};
  // NaN also falls to the left end.
  BarMarks(frame, std::nanf(""), 0.0f, 1.0f, 3.0f, 3.0f, top, bottom);
  EXPECT_EQ(top.X0, 102.0f);
}

TEST(ValueBar, TooltipsSayWhatNdzAndRawMean) {
  const struct {
    const char* Label;
    const char* Start;
    const char* Range;
  } cases[] = {
      {"Index", "The trigger with", "0 (released) to 1"},
      {"IndexNDZ", "NDZ: no dead zone. The trigger", "0 (released) to 1"},
      {"HandRaw", "Raw: the trigger", "0 (released) to 1"},
      {"Thumb X", "The stick with", "-1 to 1"},
      {"Thumb Y NDZ", "NDZ: no dead zone. The stick", "-1 to 1"},
      {"Thumb X Raw", "Raw: the stick", "-1 to 1"},
  };
  for (const auto& c : cases) {
    const std::string tip = BarTooltip(c.Label);
    // rfind at position 0 succeeds only when the tooltip starts with the expected text.
    EXPECT_EQ(tip.rfind(c.Start, 0), 0u) << c.Label << ": " << tip;
    EXPECT_NE(tip.find(c.Range), std::string::npos) << c.Label << ": " << tip;
  }
}

}  // namespace
}  // namespace telvane
