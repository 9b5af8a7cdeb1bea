// A report of where every window and item of a frame lies, for tests and for
// checking a layout by eye: with TELVANE_LAYOUT_REPORT=<file> the program
// writes, once its windows have settled, JSON with each window's rectangle
// and each item's rectangle, label, whether its text is cut off, whether it
// is drawn lit and whether it responds.
#pragma once

#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

namespace telvane {

inline constexpr const char* kLayoutReportEnvVar = "TELVANE_LAYOUT_REPORT";

// The frame whose layout is reported: windows without a saved size fit
// themselves to their content over the first frames.
inline constexpr int kLayoutReportFrame = 10;

struct ReportedItem {
  std::string Window;
  std::string Kind;   // "LabelText", "Text", "Button", "Checkbox", "SliderFloat", "Combo"
  std::string Label;  // as shown: the part before any "##"
  std::string Value;  // the value text of a LabelText or Combo, else empty
  ImVec2 Min;
  ImVec2 Max;
  // Some of its text is not shown: the item reaches outside the window's
  // visible area, or its value is wider than the box it is drawn in.
  bool Clipped = false;
  bool Lit = false;     // a button drawn in the lit colour (LitButton)
  bool Enabled = true;  // false: drawn disabled, it ignores the mouse
};

struct LayoutReportState {
  std::string Path;  // empty: no report
  int Frame = 0;     // frames since the start or the last change of display size
  bool Written = false;
  ImVec2 DisplaySize{0.0f, 0.0f};
};

// Reads the report's path from the environment.
LayoutReportState CreateLayoutReportState(const char* path);

// Call right after NewFrame and right before Render: in the reported frame,
// the items drawn in between are recorded and the report written. The report
// is written again, as many frames later, after each change of the display
// size (the main window resized) and after the report file was deleted.
void BeginLayoutReportFrame(LayoutReportState& state);
void EndLayoutReportFrame(LayoutReportState& state);

// Whether items are being recorded in this frame.
bool RecordingLayoutItems();

// Records the item just drawn in the current window. valueRoom is the width
// the value text has (0 when the item has no separate value text); lit says
// the item was drawn lit.
void RecordLastItem(const char* kind, const char* label, std::string_view value, float valueRoom,
                    bool lit = false);

// Records a rectangle of window that is no widget (a point of a picture
// when min and max are equal), under kind and label, with a value text.
void RecordRect(const char* window, const char* kind, std::string_view label, ImVec2 min,
                ImVec2 max, std::string_view value);

// The whole report, given the items recorded in the frame.
std::string LayoutReportJson(const std::vector<ReportedItem>& items);

}  // namespace telvane
