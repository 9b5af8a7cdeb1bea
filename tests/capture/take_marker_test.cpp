/*
 * Checks that dropping take markers names them by their number in the list and refuses a drop once
 * the list is at its limit, and that a marker name is shortened to a byte limit without splitting
 * a UTF-8 character.
 */
#include "capture/take_marker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace telvane {
namespace {

TEST(TakeMarker, DropsNumberedMarkersUpToTheLimit) {
  std::vector<TakeMarker> markers;
  EXPECT_TRUE(DropMarker(markers, 1.5));
  EXPECT_TRUE(DropMarker(markers, 2.0));
  EXPECT_EQ(markers, (std::vector<TakeMarker>{{1.5, "Marker 1"}, {2.0, "Marker 2"}}));
  // A NaN time is refused, so DropMarker returns false.
  EXPECT_FALSE(DropMarker(markers, std::nan("")));
  // Resizing fills the list with default markers up to exactly the limit, so the next drop must
  // return false and leave the size unchanged.
  markers.resize(kMaxTakeMarkers);
  EXPECT_FALSE(DropMarker(markers, 3.0));
  EXPECT_EQ(markers.size(), kMaxTakeMarkers);
}

TEST(TakeMarker, ANameIsCutBetweenCharacters) {
  // Placed after limit − 1 ASCII bytes, this three-byte character spans the limit, so the whole
  // character is dropped and limit − 1 bytes remain.
  const std::string euro = "\xe2\x82\xac";  // three bytes
  const struct {
    const char* What;
    std::string Name;
    std::string Limited;
  } cases[] = {
      {"short", "Marker 1", "Marker 1"},
      {"exactly the limit", std::string(kMaxMarkerNameBytes, 'a'),
       std::string(kMaxMarkerNameBytes, 'a')},
      {"one byte over", std::string(kMaxMarkerNameBytes + 1, 'a'),
       std::string(kMaxMarkerNameBytes, 'a')},
      {"a character across the limit", std::string(kMaxMarkerNameBytes - 1, 'a') + euro,
       std::string(kMaxMarkerNameBytes - 1, 'a')},
  };
  for (const auto& c : cases) {
    std::string name = c.Name;
    LimitMarkerName(name);
    EXPECT_EQ(name, c.Limited) << c.What;
  }
}

}  // namespace
}  // namespace telvane
