// The windows of one frame, between NewFrame and Render.
#pragma once

#include "app/app_state.h"
#include "panels/save_dialog.h"
#include "runtime/ovr_api.h"

namespace telvane {

// With a session: the current sample from the recorder, then the "Playback",
// "Headset", controller and "Room Layout" windows. Without one: only the
// "Error" window, and nothing is captured or recorded. Once the runtime is
// lost, a recording stops and the "Runtime" window says so.
void DrawFrameWindows(AppState& state, ovrSession session, double seconds,
                      const DialogOwner& owner);

}  // namespace telvane
