/*
 * Draws the Headset window and formats its texts. The description comes from the recorded headset
 * during playback when one is given, and from the runtime otherwise. The tracking status comes
 * from the sample, while the version, HUD mode and render size always come from the runtime. A HUD
 * mode pick only raises HudModePicked in the state, for the capture side to act on. Runtime
 * strings go through LabelRuntimeText with an explicit length, so they are never read past their
 * size or used as a format.
 */
#include "panels/headset_window.h"

#include <imgui.h>

#include <cstdio>

#include "panels/flag_text.h"
#include "panels/live_note.h"
#include "panels/pose_lines.h"
#include "panels/value_bar.h"
#include "runtime/ovr_api.h"
#include "runtime/runtime_link.h"

namespace telvane {

namespace {

// Runtime text shown as it is: never used as a format. A text longer than
// its box shows whole in a tooltip.
void LabelRuntimeText(const char* label, std::string_view text) {
  // "%.*s" takes its precision as an int, hence the cast.
  const int length = static_cast<int>(text.size());
  ImGui::LabelText(label, "%.*s", length, text.data());
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%.*s", length, text.data());
}

}  // namespace

std::string VersionLabel(const RuntimeState& runtime) {
  // An empty or virtual link title gives the fixed label; a title of "OpenXR" gives "OpenXR
  // Runtime".
  if (runtime.LinkTitle.empty() || runtime.LinkTitle == kVirtualLinkTitle) {
    return "LIBOVRRT Version";
  }
  return runtime.LinkTitle + " Runtime";
}

std::string HudModeNote(const RuntimeState& runtime) {
  return "The " + runtime.LinkTitle + " link has no performance HUD to set";
}

std::string SerialText(const ovrHmdDesc& desc) {
  // BoundedText stops at the first zero or at the array's end, so an unterminated serial cannot
  // run on.
  const std::string_view serial = BoundedText(desc.SerialNumber);
  if (serial.empty()) return "(not reported by the runtime)";
  return std::string(serial);
}

std::string FirmwareText(int16_t major, int16_t minor) {
  char text[32];
  // Major 1 and minor 5 give "1.5"; a negative value keeps its minus sign.
  std::snprintf(text, sizeof(text), "%d.%d", static_cast<int>(major), static_cast<int>(minor));
  return text;
}

std::string PanelResolutionText(ovrSizei size) {
  char text[32];
  std::snprintf(text, sizeof(text), "%d x %d", size.w, size.h);
  return text;
}

float Megapixels(ovrSizei size) {
  // The product wraps modulo 2^32 like 32-bit hardware arithmetic instead of
  // overflowing a signed int (undefined) when a runtime reports a huge size.
  const uint32_t wrapped = static_cast<uint32_t>(size.w) * static_cast<uint32_t>(size.h);
  // For example, 2064 x 2208 gives 4557312 pixels, which RenderResolutionText shows as 4.56Mp.
  const int32_t pixels = static_cast<int32_t>(wrapped);
  return static_cast<float>(pixels) / 1000000.0f;
}

std::string RenderResolutionText(ovrSizei size) {
  char text[64];
  std::snprintf(text, sizeof(text), "%d x %d  (%0.2fMp)", size.w, size.h,
                static_cast<double>(Megapixels(size)));
  return text;
}

void DrawHeadsetWindow(const RuntimeState& runtime, const TrackingSample& sample,
                       HeadsetWindowState& state, bool playback, const ovrHmdDesc* recorded) {
  // Only playback with a recorded description uses that description; live mode ignores recorded
  // entirely.
  const ovrHmdDesc& desc = playback && recorded != nullptr ? *recorded : runtime.HmdDesc;

  ImGui::Begin("Headset", nullptr, 0);
  // The note marks the description as live when playback has no recorded headset to show.
  if (playback && recorded == nullptr) DrawLiveNote(kLiveHeadsetNote);
  ImGui::Checkbox("Show Serial", &state.ShowSerial);
  if (state.ShowSerial) LabelRuntimeText("Serial", SerialText(desc));
  LabelRuntimeText("Manufacturer", BoundedText(desc.Manufacturer));
  ImGui::LabelText("Firmware", "%s", FirmwareText(desc.FirmwareMajor, desc.FirmwareMinor).c_str());
  LabelRuntimeText("Product", BoundedText(desc.ProductName));
  if ((desc.AvailableHmdCaps & ovrHmdCap_DebugDevice) != 0) {
    ImGui::Text("Headset is a virtual debug device");
  }
  ImGui::LabelText("Tracking Cap", "%s",
                   FlagText(desc.AvailableTrackingCaps, TrackingCapWords).c_str());
  // The status bits come from the sample, not from the description, so the two can differ.
  ImGui::LabelText("Tracking", "%s",
                   FlagText(sample.TrackingState.StatusFlags, TrackingStatusWords).c_str());
  ImGui::LabelText("Panel Resolution", "%s", PanelResolutionText(desc.Resolution).c_str());
  // In playback the note stands just above the runtime-only values that follow it.
  if (playback) DrawLiveNote(kLiveRuntimeNote);
  LabelRuntimeText(VersionLabel(runtime).c_str(), runtime.Version);

  // The combo leaves the preview empty for an index outside the list. A link
  // that cannot set the mode shows it disabled, and says why.
  ImGui::BeginDisabled(!runtime.WritesHudMode);
  // The combo is disabled when the link cannot write the mode, and HudModePicked copies
  // WritesHudMode, so a pick is raised only where it can be applied.
  if (ImGui::Combo("Hud Mode", &state.HudMode, HudModeNames, IM_ARRAYSIZE(HudModeNames))) {
    state.HudModePicked = runtime.WritesHudMode;
  }
  ImGui::EndDisabled();
  if (!runtime.WritesHudMode) {
    const std::string note = HudModeNote(runtime);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(note.c_str());
    ImGui::PopTextWrapPos();
    // IsItemHovered refers to the note text just drawn, so hovering it repeats the note in full.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", note.c_str());
  }
  // The slider bounds the density to the range 0.1 to 5.
  MarkedSlider("Pixel Density", state.PixelDensity, 0.1f, 5.0f, "%.3f");

  ImGui::LabelText("Render Resolution", "%s", RenderResolutionText(runtime.EyeRenderSize).c_str());
  DrawPoseLines(sample.TrackingState.HeadPose,
                (sample.TrackingState.StatusFlags & ovrStatus_PositionTracked) != 0);
  ImGui::End();
}

}  // namespace telvane
