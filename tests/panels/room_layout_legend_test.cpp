/*
 * Tests pure helpers for the room layout legend. ChooseScaleBar picks the longest round length in
 * metres whose width in pixels fits the given room, and ScaleBarText writes that length in metres.
 * RoomLegendEntries lists the legend's entries in a fixed order. LegendRowCount counts the rows
 * needed when entry widths are packed with a gap between neighbours.
 */
#include "panels/room_layout_legend.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace telvane {

namespace {

// Example: at 4 px/m, 100 px holds 25 m, and the longest round length not over 25 is 20 m, which
// gives an 80 px bar.
TEST(ScaleBar, IsTheLongestRoundLengthThatFits) {
  struct Case {
    float PixelsPerMetre;
    float MaxPixels;
    float Metres;
  };
  const Case cases[] = {
      {50.0f, 100.0f, 2.0f},    // exactly two metres fit
      {50.0f, 99.0f, 1.0f},     // just under two: one metre
      {20.0f, 100.0f, 5.0f},    // five metres
      {4.0f, 100.0f, 20.0f},    // 25 m of room: 20
      {300.0f, 100.0f, 0.2f},   // a third of a metre: 0.2
      {1000.0f, 100.0f, 0.1f},  // exactly 0.1
  };
  for (const Case& c : cases) {
    const ScaleBar bar = ChooseScaleBar(c.PixelsPerMetre, c.MaxPixels);
    EXPECT_FLOAT_EQ(bar.Metres, c.Metres) << c.PixelsPerMetre << " px/m in " << c.MaxPixels;
    EXPECT_FLOAT_EQ(bar.Pixels, c.Metres * c.PixelsPerMetre);
    // The 1e-3 slack covers float rounding of Metres times PixelsPerMetre, as in 0.1 times 1000.
    EXPECT_LE(bar.Pixels, c.MaxPixels + 1e-3f);
  }
}

// A zero, negative, infinite or NaN scale, or no room at all, gives a bar of 0 pixels.
TEST(ScaleBar, NoBarWithoutAPlanOrRoom) {
  for (const auto& [scale, room] :
       std::vector<std::pair<float, float>>{{0.0f, 100.0f},
                                            {-5.0f, 100.0f},
                                            {50.0f, 0.0f},
                                            {std::numeric_limits<float>::infinity(), 100.0f},
                                            {std::numeric_limits<float>::quiet_NaN(), 100.0f}}) {
    EXPECT_EQ(ChooseScaleBar(scale, room).Pixels, 0.0f) << scale << " " << room;
  }
}

TEST(ScaleBar, TextIsTheShortestDecimalInMetres) {
  EXPECT_EQ(ScaleBarText(1.0f), "1 m");
  EXPECT_EQ(ScaleBarText(0.5f), "0.5 m");
  EXPECT_EQ(ScaleBarText(0.2f), "0.2 m");
  EXPECT_EQ(ScaleBarText(20.0f), "20 m");
}

TEST(Legend, NamesEveryKindOfMarkAndOutline) {
  std::vector<std::string> texts;
  for (const LegendEntry& entry : RoomLegendEntries()) texts.push_back(entry.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Head", "Left hand", "Right hand", "Origin", "Sensors",
                                             "Play area", "Outer boundary"}));
}

// At a width of 60, 30 + 10 + 40 = 80 does not fit, so each entry gets its own row. An empty list
// gives 0 rows.
TEST(Legend, RowsWrapWhenTheNextEntryDoesNotFit) {
  const std::vector<float> widths{30.0f, 40.0f, 50.0f};
  EXPECT_EQ(LegendRowCount(widths, 200.0f, 10.0f), 1);  // 30 + 10 + 40 + 10 + 50 = 140
  EXPECT_EQ(LegendRowCount(widths, 140.0f, 10.0f), 1);  // exactly
  EXPECT_EQ(LegendRowCount(widths, 139.0f, 10.0f), 2);
  EXPECT_EQ(LegendRowCount(widths, 60.0f, 10.0f), 3);
  EXPECT_EQ(LegendRowCount(widths, 10.0f, 10.0f), 3);  // each wider than the row: own rows
  EXPECT_EQ(LegendRowCount({}, 100.0f, 10.0f), 0);
}

}  // namespace

}  // namespace telvane
