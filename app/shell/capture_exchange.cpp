#include "app/shell/capture_exchange.h"

#include "app/shell/app_state.h"
#include "capture/transport.h"

namespace telvane {

namespace {

void SendRequests(AppState& state, CaptureRequests& requests) {
  CaptureExchange& exchange = state.Capture;
  const bool recording = state.Recorder.Mode == RecorderMode::Recording;
  if (recording && !exchange.Asked) {
    exchange.Asked = true;
    ++exchange.RecordingAsked;
  }
  if (!recording) exchange.Asked = false;
  requests.Recording = recording;
  requests.RecordingNumber = exchange.RecordingAsked;
  // The rate is chosen while not recording; a recording keeps its rate.
  if (!recording) requests.Rate = state.Playback.CaptureRate;
  requests.PixelDensity = state.HeadsetWindowState.PixelDensity;
  if (state.HeadsetWindowState.HudModePicked) {
    state.HeadsetWindowState.HudModePicked = false;
    requests.HudMode = state.HeadsetWindowState.HudMode;
    requests.HudModeNumber = ++exchange.HudModeNumber;
  }
  requests.FramesDrawn = ++exchange.FramesDrawn;
}

void TakeTiming(CaptureExchange& exchange, const CaptureShared& shared) {
  if (shared.Published.RecordingNumber != exchange.TimingOf) {
    exchange.TimingOf = shared.Published.RecordingNumber;
    exchange.Timing.clear();
    exchange.Counts = {};
    exchange.Devices = DeviceTrack{};
  }
  CopyNewFrames(exchange.Devices, shared.Devices);
  for (std::size_t i = exchange.Timing.size(); i < shared.Timing.size(); ++i) {
    exchange.Timing.push_back(shared.Timing[i]);
    CountTiming(shared.Timing[i], exchange.Counts);
  }
}

}  // namespace

bool FollowsCapture(const AppState& state) {
  const CaptureExchange& exchange = state.Capture;
  return exchange.Seen.Block && state.Recorder.Samples.Block == exchange.Seen.Block &&
         exchange.Seen.RecordingNumber == exchange.RecordingAsked;
}

void ExchangeWithCapture(AppState& state, CaptureShared& shared) {
  CaptureExchange& exchange = state.Capture;
  {
    std::lock_guard lock(shared.Mutex);
    SendRequests(state, shared.Requests);
    exchange.Seen = shared.Published;
    TakeTiming(exchange, shared);
  }
  shared.Wake.notify_all();

  const CapturePublished& seen = exchange.Seen;
  Recorder& recorder = state.Recorder;
  // The recording asked for has started: the recorder reads the capture
  // side's samples from now on, holding a view so that they never change.
  if (exchange.Asked && seen.RecordingNumber == exchange.RecordingAsked && seen.Block &&
      recorder.Samples.Block != seen.Block) {
    recorder.Samples.Block = seen.Block;
  }
  if (recorder.Mode == RecorderMode::Recording && seen.Runtime.RuntimeLost) {
    StopTransport(recorder);
  }
  if (FollowsCapture(state)) {
    state.Playback.HasTiming = true;
    state.Playback.Timing = exchange.Counts;
    if (seen.Rate > 0.0) state.Playback.RecordingRate = seen.Rate;
  }
  if (recorder.Mode != RecorderMode::Playback && seen.HasSample) state.CurrentSample = seen.Sample;
}

}  // namespace telvane
