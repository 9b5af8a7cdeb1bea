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

// The longest a recording is played: a time slider needs finite bounds well
// inside the float range.
inline constexpr float kMaxRecordingLength = 1.0e9f;  // about 31 years

// The length of the recording as the clock and the time slider use it: the
// time of the last sample whose time is a number from 0 to
// kMaxRecordingLength (a take read from a file may hold any bits), looking
// back over at most kLengthSearchSamples samples; 0 when there is none.
inline constexpr std::size_t kLengthSearchSamples = 4096;
float RecordingLength(const Recorder& recorder);

}  // namespace telvane
