// The "Devices" window: every tracker, both hands' joints and the eye gaze
// the runtime tracks, each with its name, role or path, pose, velocity,
// tracking state and own update rate; and the Devices CSV export.
#pragma once

#include <string>

#include "capture/recorder.h"
#include "panels/devices_shown.h"
#include "panels/playback_window.h"

namespace telvane {

// "Tracked", "Position not tracked", "Not located", ...
std::string DeviceTrackingText(uint32_t flags);

// "250 Hz", or "-" when not known.
std::string DeviceRateText(float rate);

// "The runtime lists 3 more devices than the 16 kept: the first 16 are shown".
std::string LeftOutText(uint32_t leftOut);

// The export request goes to playback, which the Playback window's exports
// share: one export at a time.
void DrawDevicesWindow(const DevicesShown& shown, const Recorder& recorder,
                       bool recordingHasDevices, PlaybackWindowState& playback);

}  // namespace telvane
