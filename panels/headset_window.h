// The "Headset" window: description, tracking, runtime version, HUD mode and
// render size.
#pragma once

#include <cstdint>

#include "capture/tracking_sample.h"
#include "runtime/ovr_api.h"

struct HeadsetWindowState {
  bool ShowSerial = true;
  int32_t HudMode = 0;  // index into HudModeNames
  float PixelDensity = 1.0f;
};

inline constexpr const char* HudModeNames[] = {
    "None",    "PerfSummary", "LatencyTiming", "AppRenderTiming", "CompRenderTiming",
    "VersionInfo", "AswStats"};

void DrawHeadsetWindow(ovrSession session, const TrackingSample& sample, HeadsetWindowState& state);
