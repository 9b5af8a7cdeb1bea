// Linked into the program only (not into its library), with the linker told
// to route the panels' calls of these Dear ImGui widgets through the
// wrappers below (-Wl,--wrap, see CMakeLists.txt). Each wrapper draws the
// widget unchanged and, in the frame the layout report covers, records where
// it went, whether its text fits, whether it is lit and whether it responds.
// Outside that frame the cost is one test.
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "app/probes/layout_report.h"

using telvane::RecordingLayoutItems;
using telvane::RecordLastItem;

namespace {

// Set while telvane::LitButton draws a lit button: the button it draws is
// recorded as lit.
bool gDrawingLitButton = false;

std::string Format(const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  char buffer[1024];
  const int length = std::vsnprintf(buffer, sizeof buffer, fmt, copy);
  va_end(copy);
  if (length < 0) return {};
  return std::string(buffer, static_cast<size_t>(length) < sizeof buffer
                                 ? static_cast<size_t>(length)
                                 : sizeof buffer - 1);
}

}  // namespace

extern "C" {

void __real__ZN5ImGui9LabelTextEPKcS1_z(const char* label, const char* fmt, ...);
void __real__ZN5ImGui4TextEPKcz(const char* fmt, ...);
void __real__ZN5ImGui15TextUnformattedEPKcS1_(const char* text, const char* end);
bool __real__ZN5ImGui6ButtonEPKcRK6ImVec2(const char* label, const ImVec2& size);
bool __real__ZN5ImGui8CheckboxEPKcPb(const char* label, bool* value);
bool __real__ZN7telvane9LitButtonEPKcb(const char* label, bool lit);
bool __real__ZN5ImGui11SliderFloatEPKcPfffS1_i(const char* label, float* value, float min,
                                               float max, const char* format, int flags);
bool __real__ZN5ImGui5ComboEPKcPiPKS1_ii(const char* label, int* current, const char* const items[],
                                         int count, int height);

// ImGui::LabelText: the value is cut at the item width less the frame
// padding; the label follows it.
void __wrap__ZN5ImGui9LabelTextEPKcS1_z(const char* label, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  if (!RecordingLayoutItems()) {
    ImGui::LabelTextV(label, fmt, args);
    va_end(args);
    return;
  }
  const std::string value = Format(fmt, args);
  const float room = ImGui::CalcItemWidth() - ImGui::GetStyle().FramePadding.x;
  ImGui::LabelTextV(label, fmt, args);
  va_end(args);
  RecordLastItem("LabelText", label, value, room);
}

void __wrap__ZN5ImGui4TextEPKcz(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  if (!RecordingLayoutItems()) {
    ImGui::TextV(fmt, args);
    va_end(args);
    return;
  }
  const std::string text = Format(fmt, args);
  ImGui::TextV(fmt, args);
  va_end(args);
  RecordLastItem("Text", text.c_str(), {}, 0.0f);
}

void __wrap__ZN5ImGui15TextUnformattedEPKcS1_(const char* text, const char* end) {
  __real__ZN5ImGui15TextUnformattedEPKcS1_(text, end);
  if (RecordingLayoutItems()) {
    const std::string shown = end != nullptr ? std::string(text, end) : std::string(text);
    RecordLastItem("Text", shown.c_str(), {}, 0.0f);
  }
}

bool __wrap__ZN5ImGui6ButtonEPKcRK6ImVec2(const char* label, const ImVec2& size) {
  const bool pressed = __real__ZN5ImGui6ButtonEPKcRK6ImVec2(label, size);
  RecordLastItem("Button", label, {}, 0.0f, gDrawingLitButton);
  return pressed;
}

// telvane::LitButton: the button it draws is lit when lit is true.
bool __wrap__ZN7telvane9LitButtonEPKcb(const char* label, bool lit) {
  gDrawingLitButton = lit;
  const bool pressed = __real__ZN7telvane9LitButtonEPKcb(label, lit);
  gDrawingLitButton = false;
  return pressed;
}

bool __wrap__ZN5ImGui8CheckboxEPKcPb(const char* label, bool* value) {
  const bool changed = __real__ZN5ImGui8CheckboxEPKcPb(label, value);
  RecordLastItem("Checkbox", label, {}, 0.0f);
  return changed;
}

bool __wrap__ZN5ImGui11SliderFloatEPKcPfffS1_i(const char* label, float* value, float min,
                                               float max, const char* format, int flags) {
  const bool changed =
      __real__ZN5ImGui11SliderFloatEPKcPfffS1_i(label, value, min, max, format, flags);
  RecordLastItem("SliderFloat", label, {}, 0.0f);
  return changed;
}

// ImGui::Combo: the preview is cut before the arrow button.
bool __wrap__ZN5ImGui5ComboEPKcPiPKS1_ii(const char* label, int* current, const char* const items[],
                                         int count, int height) {
  float room = 0.0f;
  const char* preview = "";
  if (RecordingLayoutItems()) {
    room = ImGui::CalcItemWidth() - ImGui::GetFrameHeight() - ImGui::GetStyle().FramePadding.x;
    if (*current >= 0 && *current < count && items[*current] != nullptr) preview = items[*current];
  }
  const bool changed = __real__ZN5ImGui5ComboEPKcPiPKS1_ii(label, current, items, count, height);
  RecordLastItem("Combo", label, preview, room);
  return changed;
}

}  // extern "C"
