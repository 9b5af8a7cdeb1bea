// The recorder's mode changes and the recording clock: what the transport
// buttons of the Playback window do, as named operations.
#pragma once

#include "capture/recorder.h"

namespace telvane {

// "Record": while recording, back to Live; otherwise empties the recording and
// records from time 0.
void ToggleRecording(Recorder& recorder, float& playbackTime);

// Whether "Play" can do anything: there is a recording to play (or one
// playing, to return from).
bool PlayOffered(const Recorder& recorder);

// "Play": while playing, back to Live, except at the end of the take, where it
// plays the take again; otherwise plays from time 0. Nothing without a
// recording.
void TogglePlayback(Recorder& recorder, float& playbackTime);

// Whether playback has reached the recording's last sample.
bool AtEndOfTake(const Recorder& recorder, float playbackTime);

// What the transport is doing, for the Playback window's "Mode" line:
// "Live", "Recording", "Playback", "Playback, paused" while the playback is
// held, and "Playback, end of take" once the last sample is reached.
const char* TransportStateText(const Recorder& recorder, bool paused, float playbackTime);

// "Stop": back to Live, keeping the recording and the clock.
void StopTransport(Recorder& recorder);

// Pause holds a playback and nothing else: a recording keeps every sample on
// the tracking clock, so it is never paused, and Live has no clock to hold.
bool PauseOffered(const Recorder& recorder);

// "Pause" (and Space while playing): holds or resumes the playback.
void TogglePause(const Recorder& recorder, bool& paused);

// The clock for this frame. While recording it reads the recording's own
// clock (RecordingClock); while playing it advances by the frame's seconds
// unless paused, the sum taken in double and stored in single precision; in
// Live it holds. A pause ends when the mode leaves Playback, so neither a
// recording nor a later playback starts paused.
void AdvanceTransportClock(const Recorder& recorder, bool& paused, double seconds,
                           float& playbackTime);

// The recording's own clock: the time of its newest sample, in seconds from
// the recording's start on the capture's clock; 0 before the first sample.
// Markers are dropped at this time.
double RecordingClock(const Recorder& recorder);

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
