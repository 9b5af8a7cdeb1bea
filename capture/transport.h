// The recorder's mode changes and the recording clock: what the transport
// buttons of the Playback window do, as named operations.
#pragma once

#include "capture/recorder.h"

namespace telvane {

// "Record": while recording, back to Live; otherwise empties the recording and
// records from time 0.
void ToggleRecording(Recorder& recorder, float& playbackTime);

// "Play": while playing, back to Live; otherwise plays from time 0.
void TogglePlayback(Recorder& recorder, float& playbackTime);

// "Stop": back to Live, keeping the recording and the clock.
void StopTransport(Recorder& recorder);

// Advances the clock by the frame's seconds while playing or recording and not
// paused; the sum is taken in double and stored in single precision.
void AdvancePlaybackTime(const Recorder& recorder, bool paused, double seconds,
                         float& playbackTime);

}  // namespace telvane
