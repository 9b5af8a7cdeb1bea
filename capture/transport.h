// The recorder's mode changes and the recording clock: what the transport
// buttons of the Playback window do, as named operations.
#pragma once

#include "capture/recorder.h"

namespace telvane {

// "Record": while recording, back to Live; otherwise empties the recording and
// records from time 0.
void ToggleRecording(Recorder& recorder, float& playbackTime);

// "Play": while playing, back to Live, except at the end of the take, where it
// plays the take again; otherwise plays from time 0.
void TogglePlayback(Recorder& recorder, float& playbackTime);

// Whether playback has reached the recording's last sample.
bool AtEndOfTake(const Recorder& recorder, float playbackTime);

// What the transport is doing, for the Playback window's "Mode" line:
// "Live", "Recording", "Playback", each followed by ", paused" while the clock
// is held, and "Playback, end of take" once the last sample is reached.
const char* TransportStateText(const Recorder& recorder, bool paused, float playbackTime);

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
