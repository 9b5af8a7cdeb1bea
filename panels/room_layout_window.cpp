// Placeholder until the window lands.
#include "panels/room_layout_window.h"

#include <imgui.h>

void DrawRoomLayoutWindow(ovrSession, const TrackingSample&, bool&) {
  ImGui::Begin("Room Layout");
  ImGui::End();
}
