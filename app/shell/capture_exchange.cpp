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
    exchange.Following = true;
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
  requests.Sinks = TakeSinks(state.Takes);
}

}  // namespace

bool FollowsCapture(const AppState& state) {
  const CaptureExchange& exchange = state.Capture;
  return exchange.Following && exchange.Seen.RecordingNumber == exchange.RecordingAsked;
}

void ExchangeWithCapture(AppState& state, CaptureShared& shared) {
  CaptureExchange& exchange = state.Capture;
  {
    std::lock_guard lock(shared.Mutex);
    SendRequests(state, shared.Requests);
    exchange.Seen = shared.Published;
  }
  shared.Wake.notify_all();

  const CapturePublished& seen = exchange.Seen;
  Recorder& recorder = state.Recorder;
  if (FollowsCapture(state) && recorder.Samples.empty()) {
    // The take on its way to disk: how far it has come.
    recorder.TakenSamples = seen.RecordedSamples;
    recorder.TakenSeconds = seen.RecordedSeconds;
    state.Playback.HasTiming = seen.Rate > 0.0;
    state.Playback.Timing = seen.RecordedTiming;
    if (seen.Rate > 0.0) state.Playback.RecordingRate = seen.Rate;
  }
  // The capture side ended the recording (the runtime went away, or the take
  // can no longer be kept): every sample before is kept.
  if (recorder.Mode == RecorderMode::Recording && exchange.Asked && FollowsCapture(state) &&
      !seen.Appending) {
    StopTransport(recorder);
    exchange.Asked = false;  // a Record pressed next asks for a new recording
  }
  if (recorder.Mode != RecorderMode::Playback && seen.HasSample) state.CurrentSample = seen.Sample;
}

}  // namespace telvane
