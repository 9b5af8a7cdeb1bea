// The recording, the recorder's mode and the playback cursor.
#pragma once

#include <cstdint>

#include "capture/sample_storage.h"
#include "capture/tracking_sample.h"
#include "records/ovr_records.h"

namespace telvane {

enum class RecorderMode : int32_t { Live = 0, Playback = 1, Recording = 2 };

inline constexpr std::size_t kInitialRecordingSamples = 216000;

struct Recorder {
  SampleStorage Samples;  // oldest first
  RecorderMode Mode = RecorderMode::Live;
  int32_t Cursor = 0;  // sample the last playback lookup yielded
  // A take being recorded goes to disk as its samples are taken, and comes
  // back into Samples once it is complete there: meanwhile only how far it
  // has come is known here.
  std::size_t TakenSamples = 0;
  float TakenSeconds = 0.0f;
};

// A recorder in Live mode, cursor 0, with an empty recording whose storage
// has room for kInitialRecordingSamples. Nothing is written, so the storage
// costs no resident memory until a recording fills it.
Recorder CreateRecorder();

// The current sample: a capture in Live and Recording (appended in
// Recording), the recorded sample for time in Playback.
TrackingSample Update(Recorder& recorder, ovrSession session, double time,
                      const TrackingSample& previous);

// Empties the recording, keeping its capacity, mode and cursor. A recording
// that an export still reads is left to the export, and the next recording
// goes into new storage.
void Clear(Recorder& recorder);

// Whether there is a recording: samples in memory, or a take on its way to
// disk.
bool HasRecording(const Recorder& recorder);

// Forgets the recording and its storage: a take about to be recorded.
void DropRecording(Recorder& recorder);

// Appends one sample, growing the storage to one and a half times when full.
// Growing neither moves nor copies the samples recorded so far.
void AppendSample(Recorder& recorder, const TrackingSample& sample);

// An immutable view of the samples recorded so far, for an export on another
// thread: recording may go on and a new recording may start while the view
// exists, and neither changes what it shows. Taken on the frame loop's thread.
RecordingView ViewRecording(const Recorder& recorder);

// The playback lookup from the cursor; needs at least two samples.
const TrackingSample& LookUpSample(Recorder& recorder, double time);

}  // namespace telvane
