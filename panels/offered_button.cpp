#include "panels/lit_button.h"

namespace telvane {

// Apart from LitButton, so that the layout report's probe sees the call to
// it (a call within one object file is not wrapped).
bool OfferedButton(const char* label, bool lit, const char* whyNot) {
  ImGui::BeginDisabled(whyNot != nullptr);
  const bool pressed = LitButton(label, lit && whyNot == nullptr);
  ImGui::EndDisabled();
  if (whyNot != nullptr && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::SetTooltip("%s", whyNot);
  }
  return pressed && whyNot == nullptr;
}

}  // namespace telvane
