/*
 * Lays out and draws the key under the room plan: a scale bar of round length, then
 * colour-and-mark entries that wrap across rows. ChooseScaleBar turns the plan's pixels per metre
 * into a bar that fits a pixel budget, and ScaleBarText labels it. RoomLegendHeight measures the
 * fixed entries plus any extra ones, using the same widths and spacing that DrawRoomLegend later
 * uses. This lets the window reserve the height before drawing. LegendRowCount and the drawing
 * loop wrap entries by the same rule, so the reserved height holds only while the two agree.
 */
#include "panels/room_layout_legend.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <vector>

#include "panels/device_marks.h"
#include "panels/room_layout_plan.h"

namespace telvane {

namespace {

// The fixed entries always come first; any extra entries are appended after them, both when
// measuring and when drawing.
const LegendEntry kEntries[] = {
    {"Head", kHeadCircleColor, LegendMark::Circle},
    {"Left hand", kLeftHandColor, LegendMark::Circle},
    {"Right hand", kRightHandColor, LegendMark::Circle},
    {"Origin", kOriginCircleColor, LegendMark::Circle},
    {"Sensors", kSensorColor, LegendMark::Circle},
    {"Play area", kPlayAreaColor, LegendMark::Line},
    {"Outer boundary", kOuterBoundaryColor, LegendMark::Line},
};

constexpr float kBarTick = 4.0f;  // pixels the bar's end marks rise above it

// Each mark fills a square one text line high, so its width is the line height.
float MarkWidth() { return ImGui::GetTextLineHeight(); }

float EntryWidth(const LegendEntry& entry) {
  // A mark, the inner spacing, then the label; DrawRoomLegend places them with the same gap, so
  // measured and drawn widths match.
  return MarkWidth() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(entry.Text).x;
}

// Twice the item spacing, wider than the gap inside an entry, so neighbouring entries read as
// separate.
float EntrySpacing() { return ImGui::GetStyle().ItemSpacing.x * 2.0f; }

// Widths in legend order (fixed, then extra), the same order in which DrawRoomLegend builds its
// list.
std::vector<float> EntryWidths(std::span<const LegendEntry> extra) {
  std::vector<float> widths;
  for (const LegendEntry& entry : kEntries) widths.push_back(EntryWidth(entry));
  for (const LegendEntry& entry : extra) widths.push_back(EntryWidth(entry));
  return widths;
}

// Draws into the size-by-size square at min. Circles and polygons use 0.4 of the size as their
// radius, leaving a margin, while a Line mark spans the full width at double thickness to stand
// for an outline.
void DrawMark(ImDrawList* drawList, const LegendEntry& entry, ImVec2 min, float size) {
  const ImVec2 centre(min.x + size * 0.5f, min.y + size * 0.5f);
  const auto polygon = [&](DeviceMarkShape shape) {
    ImVec2 corners[4];
    const int count = DeviceMarkCorners(shape, centre, size * 0.4f, corners);
    drawList->AddPolyline(corners, count, entry.Color, ImDrawFlags_Closed, kPlanLineThickness);
  };
  switch (entry.Mark) {
    case LegendMark::Circle:
      drawList->AddCircle(centre, size * 0.4f, entry.Color, kMarkerSegments, kPlanLineThickness);
      break;
    case LegendMark::Line:
      drawList->AddLine(ImVec2(min.x, centre.y), ImVec2(min.x + size, centre.y), entry.Color,
                        2.0f * kPlanLineThickness);
      break;
    case LegendMark::Diamond:
      polygon(DeviceMarkShape::Diamond);
      break;
    case LegendMark::Square:
      polygon(DeviceMarkShape::Square);
      break;
    case LegendMark::TriangleUp:
      polygon(DeviceMarkShape::TriangleUp);
      break;
    case LegendMark::TriangleDown:
      polygon(DeviceMarkShape::TriangleDown);
      break;
    case LegendMark::Dot:
      // Sized from the joint dot radius rather than from the square, so it resembles the plan's
      // joint dots.
      drawList->AddCircleFilled(centre, kJointDotRadius * 1.5f, entry.Color);
      break;
  }
}

}  // namespace

std::span<const LegendEntry> RoomLegendEntries() { return kEntries; }

ScaleBar ChooseScaleBar(float pixelsPerMetre, float maxPixels) {
  ScaleBar bar;
  // The negated comparisons also reject NaN, which fails every > test, so a NaN scale or budget
  // yields the zero bar.
  if (!(pixelsPerMetre > 0.0f) || !std::isfinite(pixelsPerMetre) || !(maxPixels > 0.0f)) {
    return bar;
  }
  // Metres the budget can show; for example, 100 px per metre and a 350 px budget give 3.5 m.
  const double longest = static_cast<double>(maxPixels) / pixelsPerMetre;
  // The largest power of ten not above longest: 1 for 3.5 m.
  double power = std::pow(10.0, std::floor(std::log10(longest)));
  // Tries the longest round length first: for 3.5 m, 5 m is too long and 2 m fits, so the bar is 2
  // m and 200 px.
  for (const double step : {5.0, 2.0, 1.0}) {
    if (step * power <= longest) {
      bar.Metres = static_cast<float>(step * power);
      break;
    }
  }
  // When rounding in log10 or pow leaves power just above longest, no step fits; the pixel check
  // below then drops the bar if it is too long.
  if (bar.Metres == 0.0f) bar.Metres = static_cast<float>(power);
  bar.Pixels = bar.Metres * pixelsPerMetre;
  // An overflowing or over-budget bar becomes the zero bar, which DrawRoomLegend leaves undrawn.
  if (!std::isfinite(bar.Pixels) || bar.Pixels > maxPixels) return ScaleBar{};
  return bar;
}

std::string ScaleBarText(float metres) {
  char buffer[32];
  // With no format given, to_chars writes the shortest text that reads back as the same float, so
  // 0.5f gives "0.5" and 20.0f gives "20".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, metres);
  std::string text(buffer, result.ptr);
  return text + " m";
}

// The first width always opens a row, even one wider than rowWidth; each later one joins the row
// unless spacing plus its width would pass rowWidth. Example: widths 50, 60, 70, rowWidth 130,
// spacing 10: 50+10+60=120 fits, 120+10+70=200 does not, giving 2 rows. No widths give 0.
int LegendRowCount(std::span<const float> widths, float rowWidth, float spacing) {
  int rows = 0;
  float used = 0.0f;
  for (const float width : widths) {
    if (rows == 0 || used + spacing + width > rowWidth) {
      ++rows;
      used = width;
    } else {
      used += spacing + width;
    }
  }
  return rows;
}

float RoomLegendHeight(float width, std::span<const LegendEntry> extra) {
  const std::vector<float> widths = EntryWidths(extra);
  // One more row for the scale bar line, which DrawRoomLegend always takes, even without a bar.
  const int rows = 1 + LegendRowCount(widths, width, EntrySpacing());
  return static_cast<float>(rows) * ImGui::GetTextLineHeightWithSpacing();
}

void DrawRoomLegend(const ScaleBar& bar, std::span<const LegendEntry> extra) {
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  const float lineHeight = ImGui::GetTextLineHeight();

  // The scale bar: a line with end marks, its length written after it.
  const ImVec2 barStart = ImGui::GetCursorScreenPos();
  if (bar.Pixels > 0.0f) {
    // Half a tick below the text's middle, so the bar and its raised ticks together sit centred on
    // the line.
    const float y = barStart.y + lineHeight * 0.5f + kBarTick * 0.5f;
    const ImVec2 left(barStart.x, y);
    const ImVec2 right(barStart.x + bar.Pixels, y);
    drawList->AddLine(left, right, kOuterBoundaryColor, kPlanLineThickness);
    drawList->AddLine(ImVec2(left.x, y - kBarTick), left, kOuterBoundaryColor, kPlanLineThickness);
    drawList->AddLine(ImVec2(right.x, y - kBarTick), right, kOuterBoundaryColor,
                      kPlanLineThickness);
    // Draw-list lines do not move the cursor; the dummy reserves the bar's width so the label
    // follows it on the same line.
    ImGui::Dummy(ImVec2(bar.Pixels, lineHeight));
    ImGui::SameLine();
    const std::string text = ScaleBarText(bar.Metres);
    ImGui::TextUnformatted(text.c_str());
  } else {
    // Keeps the bar's line, so the drawn height matches the extra row that RoomLegendHeight
    // counts.
    ImGui::Dummy(ImVec2(0.0f, lineHeight));
  }

  // The entries, left to right, wrapped as LegendRowCount counts them.
  const float rowWidth = ImGui::GetContentRegionAvail().x;
  const float spacing = EntrySpacing();
  float used = 0.0f;
  bool first = true;
  std::vector<LegendEntry> entries(std::begin(kEntries), std::end(kEntries));
  entries.insert(entries.end(), extra.begin(), extra.end());
  for (const LegendEntry& entry : entries) {
    const float width = EntryWidth(entry);
    // The same rule as LegendRowCount. Without SameLine, ImGui starts the entry on a new line.
    if (!first && used + spacing + width <= rowWidth) {
      ImGui::SameLine(0.0f, spacing);
      used += spacing + width;
    } else {
      used = width;
    }
    first = false;
    // Taken before Dummy advances the cursor, so the mark is drawn over the square the dummy
    // reserves.
    const ImVec2 markMin = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(MarkWidth(), lineHeight));
    DrawMark(drawList, entry, markMin, lineHeight);
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    ImGui::TextUnformatted(entry.Text);
  }
}

}  // namespace telvane
