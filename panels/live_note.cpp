#include "panels/live_note.h"

#include <imgui.h>

namespace telvane {

void DrawLiveNote(const char* note) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(note);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

}  // namespace telvane
