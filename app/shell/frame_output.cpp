/*
 * Feeds the output thread through OutputShared without waiting for it. Each frame it sets whether
 * live samples are wanted and sends new settings when the Output window or the Playback toggle
 * changed them. When the frame's sample is new, it hands that sample over with its device states.
 * It then reads the thread's status back for the window.
 */
#include "app/shell/frame_output.h"

namespace telvane {

namespace {

bool SameSettings(const OutputSettings& a, const OutputSettings& b) {
  return a.OscOn == b.OscOn && a.Osc.Host == b.Osc.Host && a.Osc.Port == b.Osc.Port &&
         a.Format == b.Format && a.RemoteOn == b.RemoteOn && a.Remote.Host == b.Remote.Host &&
         a.Remote.Port == b.Remote.Port;
}

}  // namespace

void ServeOutput(AppState& state, bool newSample, const DeviceTrack* devices) {
  if (!state.Output.Shared) return;
  OutputShared& shared = *state.Output.Shared;
  OutputWindowState& window = state.OutputWindow;
  // A played take is fed to Monado only while it plays.
  const bool remoteOn =
      state.Playback.ReplayIntoMonado && state.Recorder.Mode == RecorderMode::Playback;
  window.RemoteWanted = remoteOn;
  // While a take plays, its samples go out instead of the live ones.
  shared.LiveWanted.store(state.Recorder.Mode != RecorderMode::Playback, std::memory_order_relaxed);
  // Changed is cleared even when the rebuilt settings equal the last request, so an edit that
  // changes nothing sends no request.
  if (window.Changed || remoteOn != state.OutputRequested.RemoteOn) {
    window.Changed = false;
    const OutputSettings settings = OutputSettingsOf(window, remoteOn);
    if (!SameSettings(settings, state.OutputRequested)) {
      RequestOutput(shared, settings);
      state.OutputRequested = settings;
    }
  }
  if (newSample) {
    OutputFrame frame = FrameFromSample(state.CurrentSample);
    if (devices != nullptr) {
      // The recorder's cursor picks the device frame, one per sample, matching the sample that was
      // just looked up.
      AddDeviceStates(frame, *devices,
                      FrameStates(*devices, static_cast<std::size_t>(state.Recorder.Cursor)));
    }
    HandOver(shared, frame);
  }
  window.Status = ReadOutputStatus(shared);
  if (IsShown(state.Windows, "Output")) DrawOutputWindow(window);
}

}  // namespace telvane
