// The frame loop's side of the capture thread: once a frame it sends the
// user's choices as requests and takes what the capture side published: the
// newest sample and runtime state, and how far the recording has come. The
// recording's samples go from the capture thread to the take's writer; none
// passes through here.
#pragma once

#include <cstdint>

#include "capture/capture_thread.h"

namespace telvane {

struct AppState;

struct CaptureExchange {
  CapturePublished Seen;        // as published at the last exchange
  uint64_t RecordingAsked = 0;  // the number of the last recording asked for
  bool Asked = false;           // the recorder's recording has been asked for
  // The recorder's recording is the one asked for last (not a take opened
  // since).
  bool Following = false;
  uint64_t FramesDrawn = 0;
  uint64_t HudModeNumber = 0;
};

// Sends this frame's requests and takes the published state: the current
// sample in Live and Recording, how far the recording has come. A recording
// that the capture side ended (its runtime went away, its take can no longer
// be kept) ends in the recorder too.
void ExchangeWithCapture(AppState& state, CaptureShared& shared);

// Whether the capture side has published the recording the recorder asked
// for last.
bool FollowsCapture(const AppState& state);

}  // namespace telvane
