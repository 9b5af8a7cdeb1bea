/*
 * Draws display-only float sliders whose own handle is made transparent and replaced by two small
 * ticks at the top and bottom of the frame, so the centred value text is never covered. BarMarks
 * turns the frame rectangle and the value into the two tick rectangles. MarkedSlider draws the
 * slider and then paints the ticks over it. DrawValueBar adds a tooltip chosen from the label's
 * wording.
 */
#include "panels/value_bar.h"

#include <imgui.h>

#include <algorithm>
#include <string_view>

namespace telvane {

namespace {

// Dear ImGui keeps this much room between a slider's frame and its handle.
constexpr float kGrabPadding = 2.0f;

}  // namespace

void BarMarks(const BarRect& frame, float value, float min, float max, float grabSize, float padY,
              BarRect& top, BarRect& bottom) {
  // The distance the handle can travel. For example, a 200-wide frame with a 10-wide grab leaves
  // 200 - 4 - 10 = 186; a frame narrower than the grab gives 0.
  const float usable = std::max(frame.X1 - frame.X0 - 2.0f * kGrabPadding - grabSize, 0.0f);
  float t = max > min ? (value - min) / (max - min) : 0.0f;
  // The negated comparison also sends NaN to the left end. NaN appears when the value is NaN or
  // min and max are infinite. A max that is not above min also puts the mark at the left end.
  if (!(t >= 0.0f)) t = 0.0f;  // also not a number
  if (t > 1.0f) t = 1.0f;
  const float x0 = frame.X0 + kGrabPadding + t * usable;
  const float x1 = x0 + grabSize;
  // The ticks are as deep as the vertical padding but at least one pixel, so they stay visible
  // with zero padding.
  const float depth = std::max(padY, 1.0f);
  top = {x0, frame.Y0, x1, frame.Y0 + depth};
  bottom = {x0, frame.Y1 - depth, x1, frame.Y1};
}

const char* BarTooltip(const char* label) {
  const std::string_view name(label);
  const bool thumb = name.starts_with("Thumb");
  // NDZ and Raw are matched by suffix, and stick versus trigger by a "Thumb" prefix. Any other
  // label gets the trigger text.
  if (name.ends_with("NDZ")) {
    return thumb ? "NDZ: no dead zone. The stick without the runtime's dead zone around its "
                   "centre, -1 to 1."
                 : "NDZ: no dead zone. The trigger without the runtime's dead zone near "
                   "release, 0 (released) to 1 (fully pressed).";
  }
  if (name.ends_with("Raw")) {
    return thumb ? "Raw: the stick as the controller reads it, without dead zone or filtering, "
                   "-1 to 1."
                 : "Raw: the trigger as the controller reads it, without dead zone or "
                   "filtering, 0 (released) to 1 (fully pressed).";
  }
  return thumb ? "The stick with the runtime's dead zone, -1 to 1 (0 at rest)."
               : "The trigger with the runtime's dead zone, 0 (released) to 1 (fully pressed).";
}

bool MarkedSlider(const char* label, float& value, float min, float max, const char* format) {
  // Position and width are read before SliderFloat advances the cursor, so frame matches where the
  // slider is drawn.
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float width = ImGui::CalcItemWidth();
  // The slider's own handle is not drawn: it would cover the digits.
  const ImVec4 none(0.0f, 0.0f, 0.0f, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_SliderGrab, none);
  ImGui::PushStyleColor(ImGuiCol_SliderGrabActive, none);
  const bool changed = ImGui::SliderFloat(label, &value, min, max, format, ImGuiSliderFlags_None);
  ImGui::PopStyleColor(2);
  // IsItemActive refers to the slider just submitted. While it is held, the ticks use the active
  // grab colour.
  const bool active = ImGui::IsItemActive();
  const ImGuiStyle& style = ImGui::GetStyle();
  const BarRect frame{start.x, start.y, start.x + width, start.y + ImGui::GetFrameHeight()};
  BarRect top{};
  BarRect bottom{};
  // The ticks are at least 3 pixels wide, even when the style's grab size is smaller.
  BarMarks(frame, value, min, max, std::max(style.GrabMinSize, 3.0f), style.FramePadding.y, top,
           bottom);
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  const ImU32 colour = ImGui::GetColorU32(active ? ImGuiCol_SliderGrabActive : ImGuiCol_SliderGrab);
  for (const BarRect& mark : {top, bottom}) {
    drawList->AddRectFilled(ImVec2(mark.X0, mark.Y0), ImVec2(mark.X1, mark.Y1), colour);
  }
  return changed;
}

void DrawValueBar(const char* label, float& value, float min, float max) {
  MarkedSlider(label, value, min, max, "%.3f");
  // AllowWhenDisabled keeps the tooltip working when the caller has disabled the bar to make it
  // display-only.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::SetTooltip("%s", BarTooltip(label));
  }
}

}  // namespace telvane
