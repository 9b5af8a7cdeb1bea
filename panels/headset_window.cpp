// Placeholder until the window lands.
#include "panels/headset_window.h"

#include <imgui.h>

void DrawHeadsetWindow(ovrSession, const TrackingSample&, HeadsetWindowState&) {
  ImGui::Begin("Headset");
  ImGui::End();
}
