// The windows of one frame, between NewFrame and Render.
#pragma once

#include "app/desktop/save_dialog.h"
#include "app/shell/app_state.h"
#include "capture/capture_thread.h"

namespace telvane {

// With the capture thread of a session: what it published (the current
// sample, the recording, the runtime state), then the "Playback", "Headset",
// controller and "Room Layout" windows, then the export requests the Playback
// window raised. Without one (no session): only the "Error" window, and
// nothing is captured or recorded. Once the runtime is lost, a recording
// stops and the "Runtime" window says so. The windows never call the runtime.
void DrawFrameWindows(AppState& state, CaptureShared* capture, double seconds,
                      const DialogOwner& owner);

// A pass of a minimised recording: what the capture thread published taken
// in, and the clock advanced by the pass's seconds, as a frame would, with
// nothing drawn.
void CaptureWithoutDrawing(AppState& state, CaptureShared* capture, double seconds);

}  // namespace telvane
