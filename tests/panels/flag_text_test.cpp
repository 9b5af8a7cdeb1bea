/*
 * Checks the two text helpers behind flag lists: AppendListItem joins words with a comma and one
 * blank, and FlagText names the set bits of a value from a FlagWord list in that list's order.
 * Bits the list does not name add nothing, so a value with only unnamed bits gives an empty
 * string.
 */
#include "panels/flag_text.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace telvane {

TEST(FlagText, AppendListItemSeparatesWithACommaAndOneBlank) {
  std::string text;
  AppendListItem(text, "Orientation");
  EXPECT_EQ(text, "Orientation");
  AppendListItem(text, "Position");
  EXPECT_EQ(text, "Orientation, Position");
}

TEST(FlagText, NamesTheSetBitsInListOrder) {
  struct Case {
    uint32_t Bits;
    std::span<const FlagWord> List;
    const char* Expected;
  };
  // From these cases, TrackingCapWords names 0x10, 0x20 and 0x40, and TrackingStatusWords names
  // 0x1 and 0x2. For example, 0xFFFFFF8F clears exactly 0x70, so no named cap bit is left.
  const Case cases[] = {
      {0x70, TrackingCapWords, "Orientation, Mag Yaw Correction, Position"},
      {0x50, TrackingCapWords, "Orientation, Position"},
      {0x40, TrackingCapWords, "Position"},
      {0x0, TrackingCapWords, ""},
      {0xFFFFFF8F, TrackingCapWords, ""},  // every bit but the three named
      {0x3, TrackingStatusWords, "Orientation, Position"},
      {0x2, TrackingStatusWords, "Position"},
      {0x1, TrackingStatusWords, "Orientation"},
      {0xFFFFFFFC, TrackingStatusWords, ""},
      {0xFFFFFFFF, TrackingStatusWords, "Orientation, Position"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FlagText(c.Bits, c.List), c.Expected) << std::hex << "bits 0x" << c.Bits;
  }
}

}  // namespace telvane
