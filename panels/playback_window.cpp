// Placeholder until the window lands.
#include "panels/playback_window.h"

#include <imgui.h>

void DrawPlaybackWindow(Recorder&, float&, bool&, double, const DialogOwner&, ovrSession,
                        PlaybackWindowState&) {
  ImGui::Begin("Playback");
  ImGui::End();
}
