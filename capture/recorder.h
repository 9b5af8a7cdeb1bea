// The recording, the recorder's mode and the playback cursor.
#pragma once

#include <cstdint>
#include <vector>

#include "capture/tracking_sample.h"
#include "capture/zeroed_allocator.h"
#include "runtime/ovr_api.h"

namespace telvane {

enum class RecorderMode : int32_t { Live = 0, Playback = 1, Recording = 2 };

inline constexpr std::size_t kInitialRecordingSamples = 216000;

using SampleArray = std::vector<TrackingSample, ZeroedAllocator<TrackingSample>>;

struct Recorder {
  SampleArray Samples;  // oldest first
  RecorderMode Mode = RecorderMode::Live;
  int32_t Cursor = 0;  // sample the last playback lookup yielded
};

// A recorder in Live mode, cursor 0, holding kInitialRecordingSamples zero
// samples (size and capacity both).
Recorder CreateRecorder();

// The current sample: a capture in Live and Recording (appended in
// Recording), the recorded sample for time in Playback.
TrackingSample Update(Recorder& recorder, ovrSession session, double time,
                      const TrackingSample& previous);

// Empties the recording, keeping its storage, mode and cursor.
void Clear(Recorder& recorder);

// Appends one sample, growing the storage to one and a half times when full.
void AppendSample(Recorder& recorder, const TrackingSample& sample);

// The playback lookup from the cursor; needs at least two samples.
const TrackingSample& LookUpSample(Recorder& recorder, double time);

}  // namespace telvane
