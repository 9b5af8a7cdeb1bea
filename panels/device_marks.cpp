/*
 * Picks each tracker's shape and colour from its list index and gives the corner points for
 * drawing each shape.
 */
#include "panels/device_marks.h"

namespace telvane {

namespace {

// Colours that stay apart from each other and from the head, hands, origin,
// sensors and outlines of the plan.
constexpr ImU32 kTrackerColors[8] = {
    0xFF4040FF,  // red
    0xFF40D040,  // green
    0xFFFF8040,  // light blue
    0xFF40C0FF,  // amber
    0xFFFF40C0,  // violet
    0xFFC0FF40,  // teal
    0xFF8080FF,  // pink
    0xFF00A0A0,  // olive
};

constexpr DeviceMarkShape kShapes[4] = {DeviceMarkShape::Diamond, DeviceMarkShape::Square,
                                        DeviceMarkShape::TriangleUp, DeviceMarkShape::TriangleDown};

}  // namespace

DeviceMark TrackerMark(std::size_t index) {
  index %= kDistinctTrackerMarks;
  // The colour cycles every 8 indexes, and each pass of 8 shifts the shape by one, so no two of
  // the 16 marks match. Index 3 is an amber TriangleDown, and index 11 an amber Diamond (11 + 1 =
  // 12, 12 % 4 = 0). Index 16 wraps back to index 0.
  return DeviceMark{kShapes[(index + index / 8) % 4], kTrackerColors[index % 8]};
}

int DeviceMarkCorners(DeviceMarkShape shape, ImVec2 c, float r, ImVec2 corners[4]) {
  switch (shape) {
    case DeviceMarkShape::Diamond:
      corners[0] = ImVec2(c.x, c.y - r);
      corners[1] = ImVec2(c.x + r, c.y);
      corners[2] = ImVec2(c.x, c.y + r);
      corners[3] = ImVec2(c.x - r, c.y);
      return 4;
    case DeviceMarkShape::Square:
      // The square's half-side is 0.75 r, so its corners sit about 1.06 r from the centre.
      corners[0] = ImVec2(c.x - r * 0.75f, c.y - r * 0.75f);
      corners[1] = ImVec2(c.x + r * 0.75f, c.y - r * 0.75f);
      corners[2] = ImVec2(c.x + r * 0.75f, c.y + r * 0.75f);
      corners[3] = ImVec2(c.x - r * 0.75f, c.y + r * 0.75f);
      return 4;
    case DeviceMarkShape::TriangleUp:
      corners[0] = ImVec2(c.x, c.y - r);
      // Triangles reach r at the apex and put their base 0.75 r from the centre on the opposite
      // side.
      corners[1] = ImVec2(c.x + r, c.y + r * 0.75f);
      corners[2] = ImVec2(c.x - r, c.y + r * 0.75f);
      return 3;
    case DeviceMarkShape::TriangleDown:
      corners[0] = ImVec2(c.x - r, c.y - r * 0.75f);
      corners[1] = ImVec2(c.x + r, c.y - r * 0.75f);
      corners[2] = ImVec2(c.x, c.y + r);
      return 3;
  }
  // Only a value outside the four shapes reaches here, and no corners are written.
  return 0;
}

}  // namespace telvane
