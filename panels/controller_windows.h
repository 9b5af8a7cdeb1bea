// "Controllers", "VR Object 0", "Remote", "Left Touch" and "Right Touch".
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "capture/tracking_sample.h"
#include "panels/flag_text.h"
#include "runtime/ovr_api.h"

namespace telvane {

// The sliders are bound to the sample's trigger and thumbstick fields.
void DrawControllerWindows(ovrSession session, TrackingSample& sample);

// Checkbox labels of the connected-controller mask, in checkbox order.
inline constexpr FlagWord ConnectionWords[] = {
    {0x0001, "Left connected"},        {0x0002, "Right connected"},
    {0x0004, "Remote connected"},      {0x0010, "XBox connected"},
    {0x0100, "VR Object 0 connected"}, {0x0200, "VR Object 1 connected"},
    {0x0400, "VR Object 2 connected"}, {0x0800, "VR Object 3 connected"},
};
inline constexpr std::size_t kConnectionCount = std::size(ConnectionWords);
using ConnectionFlags = std::array<bool, kConnectionCount>;

inline constexpr FlagWord RemoteButtonWords[] = {
    {0x10000, "Up"},    {0x20000, "Down"},   {0x40000, "Left"},
    {0x80000, "Right"}, {0x100000, "Enter"}, {0x200000, "Back"},
};

inline constexpr FlagWord LeftTouchButtonWords[] = {
    {0x100, "X"}, {0x200, "Y"}, {0x400, "Thumb"}, {0x100000, "Menu"}};
inline constexpr FlagWord RightTouchButtonWords[] = {
    {0x1, "A"}, {0x2, "B"}, {0x4, "Thumb"}, {0x1000000, "Home"}};

inline constexpr FlagWord LeftTouchSensorWords[] = {
    {0x100, "X"},      {0x200, "Y"},      {0x400, "Thumb"},     {0x800, "Pad"},
    {0x1000, "Index"}, {0x2000, "Point"}, {0x4000, "Thumbs Up"}};
inline constexpr FlagWord RightTouchSensorWords[] = {
    {0x1, "A"},      {0x2, "B"},      {0x4, "Thumb"},     {0x8, "Pad"},
    {0x10, "Index"}, {0x20, "Point"}, {0x40, "Thumbs Up"}};

// The windows that follow "Controllers", in drawing order.
enum class DeviceWindow { Object0, Remote, LeftTouch, RightTouch };

struct DeviceWindowList {
  std::array<DeviceWindow, 4> Windows{};
  std::size_t Count = 0;
};

const char* DeviceWindowTitle(DeviceWindow window);

// The device windows that the connection flags (as they stand after their
// checkboxes) let through, in drawing order.
DeviceWindowList GatedDeviceWindows(const ConnectionFlags& flags);

// flags[i] <- whether list[i].Mask shares a bit with word; flags holds one
// entry per list entry.
void SetFlagsFromWord(uint32_t word, std::span<const FlagWord> list, std::span<bool> flags);

// The texts of the "Pos", "Orientation" (w first) and "Vel" lines.
struct PoseLineTexts {
  std::string Pos;
  std::string Orientation;
  std::string Vel;
};
PoseLineTexts MakePoseLineTexts(const ovrPoseStatef& pose);

}  // namespace telvane
