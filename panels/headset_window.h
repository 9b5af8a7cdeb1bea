// The "Headset" window: description, tracking, runtime version, HUD mode and
// render size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "capture/runtime_state.h"
#include "capture/tracking_sample.h"
#include "records/ovr_records.h"

namespace telvane {

struct HeadsetWindowState {
  bool ShowSerial = true;
  int32_t HudMode = 0;  // index into HudModeNames
  float PixelDensity = 1.0f;
  // Set when the user picks a HUD mode: the capture side writes HudMode to
  // the runtime and clears it.
  bool HudModePicked = false;
};

inline constexpr const char* HudModeNames[] = {
    "None",        "PerfSummary", "LatencyTiming", "AppRenderTiming", "CompRenderTiming",
    "VersionInfo", "AswStats"};

// Draws what the capture side read from the runtime; a HUD mode pick is
// left in state for the capture side. In playback the description is the
// recording's headset (recorded; when null, the live one, marked so) and the
// runtime's values are marked live.
void DrawHeadsetWindow(const RuntimeState& runtime, const TrackingSample& sample,
                       HeadsetWindowState& state, bool playback = false,
                       const ovrHmdDesc* recorded = nullptr);

// The text held in a fixed-size character array of a runtime record. A
// misbehaving runtime may fill the whole array without a terminating zero, so
// the text ends at the first zero or at the end of the array, whichever comes
// first.
template <std::size_t N>
std::string_view BoundedText(const char (&chars)[N]) {
  return std::string_view(chars, strnlen(chars, N));
}

// The label of the runtime's version: the virtual headset's "LIBOVRRT
// Version", "<link> Runtime" for another link ("OpenXR Runtime").
std::string VersionLabel(const RuntimeState& runtime);

// Why the HUD mode cannot be picked, for a link that does not write it.
std::string HudModeNote(const RuntimeState& runtime);

// The headset's serial number, or a note that the runtime gave none.
std::string SerialText(const ovrHmdDesc& desc);

// "major.minor", neither number zero-filled.
std::string FirmwareText(int16_t major, int16_t minor);

// "w x h".
std::string PanelResolutionText(ovrSizei size);

// w * h in millions, as a 32-bit product turned into a float and divided in
// single precision.
float Megapixels(ovrSizei size);

// "w x h  (m.mmMp)".
std::string RenderResolutionText(ovrSizei size);

}  // namespace telvane
