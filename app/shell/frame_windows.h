// The windows of one frame, between NewFrame and Render.
#pragma once

#include "app/desktop/save_dialog.h"
#include "app/shell/app_state.h"
#include "runtime/ovr_api.h"

namespace telvane {

// With a session: the current sample from the recorder, then the "Playback",
// "Headset", controller and "Room Layout" windows, then the export requests
// the Playback window raised. Without one: only the "Error" window, and
// nothing is captured or recorded. Once the runtime is lost, a recording
// stops and the "Runtime" window says so.
void DrawFrameWindows(AppState& state, ovrSession session, double seconds,
                      const DialogOwner& owner);

// A pass of a minimised recording: the current sample captured and recorded,
// and the clock advanced by the pass's seconds, as a frame would, with
// nothing drawn.
void CaptureWithoutDrawing(AppState& state, ovrSession session, double seconds);

}  // namespace telvane
