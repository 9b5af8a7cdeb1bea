// Placeholder until the windows land.
#include "panels/controller_windows.h"

#include <imgui.h>

void DrawControllerWindows(ovrSession, TrackingSample&) {
  ImGui::Begin("Controllers");
  ImGui::End();
}
