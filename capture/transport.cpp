/*
 * Moves a Recorder between Live, Recording and Playback, and keeps the playback clock and pause
 * flag that callers own and pass by reference. The Play and Record toggles consult PlayOffered and
 * AtEndOfTake before changing mode, and TransportStateText reads the same state for display.
 * AdvanceTransportClock runs each frame: while recording, the clock follows RecordingLength, the
 * time of the newest sample with a usable time.
 */
#include "capture/transport.h"

#include <cmath>

namespace telvane {

void ToggleRecording(Recorder& recorder, float& playbackTime) {
  if (recorder.Mode == RecorderMode::Recording) {
    recorder.Mode = RecorderMode::Live;
    return;
  }
  // The samples of the last take stay on disk; their memory is let go.
  DropRecording(recorder);
  recorder.Mode = RecorderMode::Recording;
  recorder.Cursor = 0;
  playbackTime = 0.0f;
}

bool AtEndOfTake(const Recorder& recorder, float playbackTime) {
  if (recorder.Mode != RecorderMode::Playback || !HasRecording(recorder)) return false;
  // Once the samples are let go, TakenSeconds marks the end; otherwise it is the last sample's
  // time as stored, without the checks RecordingLength makes.
  const float last =
      recorder.Samples.empty() ? recorder.TakenSeconds : recorder.Samples.back().Time;
  return playbackTime >= last;
}

const char* TransportStateText(const Recorder& recorder, bool paused, float playbackTime) {
  switch (recorder.Mode) {
    case RecorderMode::Live:
      return "Live";
    case RecorderMode::Recording:
      return "Recording";
    case RecorderMode::Playback:
      if (AtEndOfTake(recorder, playbackTime)) return "Playback, end of take";
      return paused ? "Playback, paused" : "Playback";
  }
  // Reached only for a Mode outside the three cases.
  return "";
}

bool PlayOffered(const Recorder& recorder) {
  return recorder.Mode == RecorderMode::Playback || !recorder.Samples.empty();
}

void TogglePlayback(Recorder& recorder, float& playbackTime) {
  if (!PlayOffered(recorder)) return;
  // At the end of the take this falls through, so Play restarts from 0 instead of going Live.
  if (recorder.Mode == RecorderMode::Playback && !AtEndOfTake(recorder, playbackTime)) {
    recorder.Mode = RecorderMode::Live;
    return;
  }
  playbackTime = 0.0f;
  recorder.Mode = RecorderMode::Playback;
}

void StopTransport(Recorder& recorder) { recorder.Mode = RecorderMode::Live; }

bool PauseOffered(const Recorder& recorder) { return recorder.Mode == RecorderMode::Playback; }

void TogglePause(const Recorder& recorder, bool& paused) {
  if (PauseOffered(recorder)) paused = !paused;
}

void AdvanceTransportClock(const Recorder& recorder, bool& paused, double seconds,
                           float& playbackTime) {
  switch (recorder.Mode) {
    case RecorderMode::Live:
      paused = false;
      return;
    case RecorderMode::Recording:
      paused = false;
      playbackTime = static_cast<float>(RecordingClock(recorder));
      return;
    case RecorderMode::Playback:
      if (!paused) playbackTime = static_cast<float>(static_cast<double>(playbackTime) + seconds);
      return;
  }
}

double RecordingClock(const Recorder& recorder) {
  return static_cast<double>(RecordingLength(recorder));
}

float RecordingLength(const Recorder& recorder) {
  const SampleStorage& samples = recorder.Samples;
  const std::size_t size = samples.size();
  if (size == 0) return std::isfinite(recorder.TakenSeconds) ? recorder.TakenSeconds : 0.0f;
  // Example: times 1.5, 2.0, NaN give 2.0, since back 1 reads NaN and back 2 returns. If none of
  // the last kLengthSearchSamples times is usable, the length is 0.
  for (std::size_t back = 1; back <= size && back <= kLengthSearchSamples; ++back) {
    const float time = samples[size - back].Time;
    if (std::isfinite(time) && time >= 0.0f && time <= kMaxRecordingLength) return time;
  }
  return 0.0f;
}

}  // namespace telvane
