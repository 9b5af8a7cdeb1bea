#include "panels/controller_windows.h"

#include <imgui.h>

#include <algorithm>

#include "panels/live_note.h"
#include "panels/value_bar.h"

namespace telvane {

namespace {

constexpr std::size_t kMaxWords = 8;  // the longest word list above

struct TouchWindow {
  DeviceWindow Window;
  int Hand;  // 0 left, 1 right
  std::span<const FlagWord> Buttons;
  std::span<const FlagWord> Sensors;
};

// The bars and boxes show what the runtime reports; they are not inputs.
// Disabled without being dimmed (dimming means "not tracked"); a bar shows
// its position with thin marks that never hide the digits of its value.
void BeginDisplayOnly() {
  ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, 3.0f);
  ImGui::BeginDisabled(true);
}

void EndDisplayOnly() {
  ImGui::EndDisabled();
  ImGui::PopStyleVar(2);
}

// One checkbox per word, each bound to a boolean set from word just before.
// The group has an ID scope of its own: a word may also label a slider of the
// same window ("Index"), and two widgets sharing an ID make Dear ImGui's
// button logic read the slider's activation as a click with no mouse button.
void DrawWordCheckboxes(const char* group, uint32_t word, std::span<const FlagWord> list) {
  std::array<bool, kMaxWords> flags{};
  const std::size_t count = std::min(list.size(), flags.size());
  SetFlagsFromWord(word, list.first(count), std::span<bool>(flags.data(), count));
  ImGui::PushID(group);
  for (std::size_t i = 0; i < count; ++i) ImGui::Checkbox(list[i].Word, &flags[i]);
  ImGui::PopID();
}

void DrawObjectTab(const RuntimeState& runtime, bool playback) {
  if (playback) DrawLiveNote(kLiveObjectNote);
  DrawPoseLines(runtime.Object0, true);  // the runtime reports no tracking state for it
}

void DrawRemoteTab(const TrackingSample& sample) {
  BeginDisplayOnly();
  DrawWordCheckboxes("Buttons", sample.RemoteButtons, RemoteButtonWords);
  EndDisplayOnly();
}

void DrawTouchTab(const TouchWindow& touch, TrackingSample& sample, const std::string& profile) {
  const int h = touch.Hand;
  // A link that names the controllers it bound says which they are.
  if (!profile.empty()) ImGui::LabelText("Profile", "%s", profile.c_str());
  BeginDisplayOnly();
  DrawValueBar("Index", sample.IndexTrigger[h], 0.0f, 1.0f);
  DrawValueBar("IndexNDZ", sample.IndexTriggerNoDeadzone[h], 0.0f, 1.0f);
  DrawValueBar("IndexRaw", sample.IndexTriggerRaw[h], 0.0f, 1.0f);
  DrawValueBar("Hand", sample.HandTrigger[h], 0.0f, 1.0f);
  DrawValueBar("HandNDZ", sample.HandTriggerNoDeadzone[h], 0.0f, 1.0f);
  DrawValueBar("HandRaw", sample.HandTriggerRaw[h], 0.0f, 1.0f);
  DrawValueBar("Thumb X", sample.Thumbstick[h].x, -1.0f, 1.0f);
  DrawValueBar("Thumb X NDZ", sample.ThumbstickNoDeadzone[h].x, -1.0f, 1.0f);
  DrawValueBar("Thumb X Raw", sample.ThumbstickRaw[h].x, -1.0f, 1.0f);
  DrawValueBar("Thumb Y", sample.Thumbstick[h].y, -1.0f, 1.0f);
  DrawValueBar("Thumb Y NDZ", sample.ThumbstickNoDeadzone[h].y, -1.0f, 1.0f);
  DrawValueBar("Thumb Y Raw", sample.ThumbstickRaw[h].y, -1.0f, 1.0f);

  ImGui::Text("Buttons");
  DrawWordCheckboxes("Buttons", sample.TouchButtons, touch.Buttons);
  ImGui::Text("Touches");
  DrawWordCheckboxes("Touches", sample.TouchTouches, touch.Sensors);
  EndDisplayOnly();

  ImGui::LabelText("Tracking", "%s",
                   FlagText(sample.TrackingState.HandStatusFlags[h], TrackingStatusWords).c_str());
  DrawPoseLines(sample.TrackingState.HandPoses[h],
                (sample.TrackingState.HandStatusFlags[h] & ovrStatus_PositionTracked) != 0);
}

}  // namespace

const char* DeviceWindowTitle(DeviceWindow window) {
  switch (window) {
    case DeviceWindow::Object0:
      return "VR Object 0";
    case DeviceWindow::Remote:
      return "Remote";
    case DeviceWindow::LeftTouch:
      return "Left Touch";
    case DeviceWindow::RightTouch:
      return "Right Touch";
  }
  return "";
}

DeviceWindowList GatedDeviceWindows(const ConnectionFlags& flags) {
  const uint32_t connected = WordFromFlags(ConnectionWords, flags);
  DeviceWindowList list;
  auto add = [&](uint32_t type, DeviceWindow window) {
    if ((connected & type) != 0) list.Windows[list.Count++] = window;
  };
  add(ovrControllerType_Object0, DeviceWindow::Object0);
  add(ovrControllerType_Remote, DeviceWindow::Remote);
  add(ovrControllerType_LTouch, DeviceWindow::LeftTouch);
  add(ovrControllerType_RTouch, DeviceWindow::RightTouch);
  return list;
}

void SetFlagsFromWord(uint32_t word, std::span<const FlagWord> list, std::span<bool> flags) {
  for (std::size_t i = 0; i < list.size() && i < flags.size(); ++i) {
    flags[i] = (word & list[i].Mask) != 0;
  }
}

uint32_t WordFromFlags(std::span<const FlagWord> list, std::span<const bool> flags) {
  uint32_t word = 0;
  for (std::size_t i = 0; i < list.size() && i < flags.size(); ++i) {
    if (flags[i]) word |= list[i].Mask;
  }
  return word;
}

void DrawDeviceTab(DeviceWindow device, const RuntimeState& runtime, TrackingSample& sample,
                   bool playback) {
  switch (device) {
    case DeviceWindow::Object0:
      DrawObjectTab(runtime, playback);
      break;
    case DeviceWindow::Remote:
      DrawRemoteTab(sample);
      break;
    case DeviceWindow::LeftTouch:
      DrawTouchTab({DeviceWindow::LeftTouch, 0, LeftTouchButtonWords, LeftTouchSensorWords}, sample,
                   runtime.HandProfiles[0]);
      break;
    case DeviceWindow::RightTouch:
      DrawTouchTab({DeviceWindow::RightTouch, 1, RightTouchButtonWords, RightTouchSensorWords},
                   sample, runtime.HandProfiles[1]);
      break;
  }
}

void DrawControllerWindows(const RuntimeState& runtime, TrackingSample& sample,
                           const WindowVisibility& visibility, bool playback) {
  if (!IsShown(visibility, "Controllers")) return;
  const unsigned int mask = runtime.ConnectedControllers;
  ConnectionFlags connected{};
  SetFlagsFromWord(mask, ConnectionWords, connected);
  ImGui::Begin("Controllers", nullptr, 0);
  if (ImGui::CollapsingHeader("Connections", ImGuiTreeNodeFlags_DefaultOpen)) {
    if (playback) DrawLiveNote(kLiveConnectionsNote);
    BeginDisplayOnly();
    for (std::size_t i = 0; i < kConnectionCount; ++i) {
      ImGui::Checkbox(ConnectionWords[i].Word, &connected[i]);
    }
    EndDisplayOnly();
  }
  // A tab per connected device, every value of each in it; the Touch
  // controllers first.
  const DeviceWindowList tabs = GatedDeviceWindows(connected);
  if (tabs.Count > 0 && ImGui::BeginTabBar("Devices")) {
    for (const DeviceWindow device : {DeviceWindow::LeftTouch, DeviceWindow::RightTouch,
                                      DeviceWindow::Remote, DeviceWindow::Object0}) {
      const auto end = tabs.Windows.begin() + static_cast<std::ptrdiff_t>(tabs.Count);
      if (std::find(tabs.Windows.begin(), end, device) == end) continue;
      if (!ImGui::BeginTabItem(DeviceWindowTitle(device))) continue;
      DrawDeviceTab(device, runtime, sample, playback);
      ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
  }
  ImGui::End();
}

}  // namespace telvane
