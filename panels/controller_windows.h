// The "Controllers" window: the connections, then a tab for each connected
// device ("VR Object 0", "Remote", "Left Touch", "Right Touch").
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "capture/runtime_state.h"
#include "capture/tracking_sample.h"
#include "panels/flag_text.h"
#include "panels/pose_lines.h"
#include "panels/window_visibility.h"
#include "records/ovr_records.h"

namespace telvane {

// The "Controllers" window, unless the user hid it, with a tab for each
// connected device. The bars and boxes only show the sample. In playback the
// values the recording does not hold (the connections, VR Object 0) are
// marked live.
void DrawControllerWindows(const RuntimeState& runtime, TrackingSample& sample,
                           const WindowVisibility& visibility = {}, bool playback = false);

// Checkbox labels of the connected-controller mask, in checkbox order.
inline constexpr FlagWord ConnectionWords[] = {
    {ovrControllerType_LTouch, "Left connected"},
    {ovrControllerType_RTouch, "Right connected"},
    {ovrControllerType_Remote, "Remote connected"},
    {ovrControllerType_XBox, "XBox connected"},
    {ovrControllerType_Object0, "VR Object 0 connected"},
    {ovrControllerType_Object1, "VR Object 1 connected"},
    {ovrControllerType_Object2, "VR Object 2 connected"},
    {ovrControllerType_Object3, "VR Object 3 connected"},
};
inline constexpr std::size_t kConnectionCount = std::size(ConnectionWords);
using ConnectionFlags = std::array<bool, kConnectionCount>;

inline constexpr FlagWord RemoteButtonWords[] = {
    {ovrButton_Up, "Up"},       {ovrButton_Down, "Down"},   {ovrButton_Left, "Left"},
    {ovrButton_Right, "Right"}, {ovrButton_Enter, "Enter"}, {ovrButton_Back, "Back"},
};

// The left controller's menu button reports as the remote's Enter.
inline constexpr FlagWord LeftTouchButtonWords[] = {
    {ovrButton_X, "X"}, {ovrButton_Y, "Y"}, {ovrButton_LThumb, "Thumb"}, {ovrButton_Enter, "Menu"}};
inline constexpr FlagWord RightTouchButtonWords[] = {
    {ovrButton_A, "A"}, {ovrButton_B, "B"}, {ovrButton_RThumb, "Thumb"}, {ovrButton_Home, "Home"}};

inline constexpr FlagWord LeftTouchSensorWords[] = {{ovrTouch_X, "X"},
                                                    {ovrTouch_Y, "Y"},
                                                    {ovrTouch_LThumb, "Thumb"},
                                                    {ovrTouch_LThumbRest, "Pad"},
                                                    {ovrTouch_LIndexTrigger, "Index"},
                                                    {ovrTouch_LIndexPointing, "Point"},
                                                    {ovrTouch_LThumbUp, "Thumbs Up"}};
inline constexpr FlagWord RightTouchSensorWords[] = {{ovrTouch_A, "A"},
                                                     {ovrTouch_B, "B"},
                                                     {ovrTouch_RThumb, "Thumb"},
                                                     {ovrTouch_RThumbRest, "Pad"},
                                                     {ovrTouch_RIndexTrigger, "Index"},
                                                     {ovrTouch_RIndexPointing, "Point"},
                                                     {ovrTouch_RThumbUp, "Thumbs Up"}};

// The device tabs of "Controllers", in drawing order.
enum class DeviceWindow { Object0, Remote, LeftTouch, RightTouch };

struct DeviceWindowList {
  std::array<DeviceWindow, 4> Windows{};
  std::size_t Count = 0;
};

// What a device's tab shows, drawn into the current window.
void DrawDeviceTab(DeviceWindow device, const RuntimeState& runtime, TrackingSample& sample,
                   bool playback);

// The tab's title, as drawn.
const char* DeviceWindowTitle(DeviceWindow window);

// The device tabs that the connection flags (as they stand after their
// checkboxes) let through, in drawing order.
DeviceWindowList GatedDeviceWindows(const ConnectionFlags& flags);

// flags[i] <- whether list[i].Mask shares a bit with word; flags holds one
// entry per list entry.
void SetFlagsFromWord(uint32_t word, std::span<const FlagWord> list, std::span<bool> flags);

// The mask whose bits are the masks of the list entries whose flag is set:
// the inverse of SetFlagsFromWord.
uint32_t WordFromFlags(std::span<const FlagWord> list, std::span<const bool> flags);

}  // namespace telvane
