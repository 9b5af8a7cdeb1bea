// The key under the room plan: a scale bar in metres and which colour and
// mark stand for head, hands, origin, sensors, play area and outer boundary.
#pragma once

#include <imgui.h>

#include <span>
#include <string>

namespace telvane {

enum class LegendMark { Circle, Line, Diamond, Square, TriangleUp, TriangleDown, Dot };

struct LegendEntry {
  const char* Text;
  ImU32 Color;
  LegendMark Mark;
};

// In the order the legend shows them.
std::span<const LegendEntry> RoomLegendEntries();

// A bar of a round length (1, 2 or 5 times a power of ten metres) no longer
// than maxPixels at the plan's scale. Pixels is 0 when no such bar exists
// (no plan, or no room for one).
struct ScaleBar {
  float Metres = 0.0f;
  float Pixels = 0.0f;
};

ScaleBar ChooseScaleBar(float pixelsPerMetre, float maxPixels);

// "1 m", "0.5 m", "20 m".
std::string ScaleBarText(float metres);

// How many rows entries of the given widths take when laid out left to right
// and wrapped within rowWidth, spacing pixels apart. An entry wider than the
// row gets a row of its own.
int LegendRowCount(std::span<const float> widths, float rowWidth, float spacing);

// Height the scale bar and the legend take in the current window, given the
// width they are laid out in; extra entries (the trackers, the joints) follow
// the fixed ones.
float RoomLegendHeight(float width, std::span<const LegendEntry> extra = {});

// Draws the scale bar (when bar.Pixels > 0) and the legend at the cursor.
void DrawRoomLegend(const ScaleBar& bar, std::span<const LegendEntry> extra = {});

}  // namespace telvane
