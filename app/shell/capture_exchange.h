// The frame loop's side of the capture thread: once a frame it sends the
// user's choices as requests and takes what the capture side published,
// following the recording the capture side appends to.
#pragma once

#include <cstdint>
#include <vector>

#include "capture/capture_thread.h"
#include "capture/sample_storage.h"
#include "capture/sample_timing.h"

namespace telvane {

struct AppState;

struct CaptureExchange {
  CapturePublished Seen;             // as published at the last exchange
  uint64_t RecordingAsked = 0;       // the number of the last recording asked for
  bool Asked = false;                // the recorder's recording has been asked for
  std::vector<SampleTiming> Timing;  // of the recording numbered TimingOf
  uint64_t TimingOf = 0;
  TimingCounts Counts;  // of Timing
  DeviceTrack Devices;  // the extra devices of the recording numbered TimingOf
  uint64_t FramesDrawn = 0;
  uint64_t HudModeNumber = 0;
};

// Sends this frame's requests and takes the published state: the current
// sample in Live and Recording, the recording's new samples and timing. A
// recording whose runtime went away has stopped on the capture side; the
// recorder follows.
void ExchangeWithCapture(AppState& state, CaptureShared& shared);

// Whether the recorder's recording is the one the capture side appends to.
bool FollowsCapture(const AppState& state);

}  // namespace telvane
