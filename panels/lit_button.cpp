#include "panels/lit_button.h"

namespace telvane {

bool LitButton(const char* label, bool lit) {
  if (lit) ImGui::PushStyleColor(ImGuiCol_Button, kLitButtonColour);
  const bool pressed = ImGui::Button(label);
  if (lit) ImGui::PopStyleColor(1);
  return pressed;
}

}  // namespace telvane
