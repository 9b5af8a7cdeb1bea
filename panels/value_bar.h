// The controller windows' bars: display-only sliders whose position mark
// never covers the digits of their value, with a tooltip that says what the
// value is and its range.
#pragma once

namespace telvane {

struct BarRect {
  float X0, Y0, X1, Y1;
};

// The two marks that show a bar's position instead of the slider's handle:
// short ticks at the top and bottom edge of the frame, inside the frame's
// vertical padding (padY), where Dear ImGui's handle of grabSize would
// stand for value in [min, max]. The value's text, centred vertically
// between the paddings, stays clear of both.
void BarMarks(const BarRect& frame, float value, float min, float max, float grabSize, float padY,
              BarRect& top, BarRect& bottom);

// What the label of a bar stands for, with the value's range: "NDZ" and "Raw"
// explained.
const char* BarTooltip(const char* label);

// A slider whose position shows as the marks of BarMarks instead of a handle
// over the digits; returns whether the user changed value.
bool MarkedSlider(const char* label, float& value, float min, float max, const char* format);

// A bar for value (shown with "%.3f") between min and max, not an input.
// Call between the window's display-only style pushes.
void DrawValueBar(const char* label, float& value, float min, float max);

}  // namespace telvane
