// The frame loop's side of live output: hands the frame's sample to the
// output thread, passes the Output window's settings on when they change and
// copies the thread's status back for the window. Never waits for sending.
#pragma once

#include "app/shell/app_state.h"

namespace telvane {

// Serves the Output window and the Playback window's toggle, then draws the
// Output window unless it is hidden (output goes on while it is hidden).
// newSample: the frame's sample was captured or looked up this frame, and is
// handed to the output thread, with its trackers, joints and gaze from
// devices (one frame per sample) when given.
void ServeOutput(AppState& state, bool newSample, const DeviceTrack* devices = nullptr);

// A guard that ends the output thread when the shell returns.
struct OutputThreadGuard {
  OutputThread& Output;
  ~OutputThreadGuard() { StopOutputThread(Output); }
};

}  // namespace telvane
