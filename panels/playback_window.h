// The "Playback" window: transport buttons, exports and the recording clock.
#pragma once

#include <string>

#include "capture/recorder.h"
#include "panels/save_dialog.h"
#include "runtime/ovr_api.h"

// What the window keeps from frame to frame besides the recorder and clock.
struct PlaybackWindowState {
  std::string ExportError;  // the failure line of the last export, if it failed
};

void DrawPlaybackWindow(Recorder& recorder, float& playbackTime, bool& paused,
                        double frameSeconds, const DialogOwner& owner, ovrSession session,
                        PlaybackWindowState& state);
