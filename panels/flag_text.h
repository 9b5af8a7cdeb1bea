// Comma-separated word texts of bit masks, shared by the headset and the
// controller windows.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "records/ovr_records.h"

namespace telvane {

// One named bit (or group of bits) of a mask.
struct FlagWord {
  uint32_t Mask;
  const char* Word;
};

// Applied to AvailableTrackingCaps of the headset description.
inline constexpr FlagWord TrackingCapWords[] = {
    {ovrTrackingCap_Orientation, "Orientation"},
    {ovrTrackingCap_MagYawCorrection, "Mag Yaw Correction"},
    {ovrTrackingCap_Position, "Position"},
};

// Applied to StatusFlags and HandStatusFlags of the tracking state.
inline constexpr FlagWord TrackingStatusWords[] = {
    {ovrStatus_OrientationTracked, "Orientation"},
    {ovrStatus_PositionTracked, "Position"},
};

// Appends word to text, preceded by ", " unless text is empty.
void AppendListItem(std::string& text, std::string_view word);

// The words of list whose mask shares a bit with bits, in list order,
// separated by ", ". Bits no entry names add nothing.
std::string FlagText(uint32_t bits, std::span<const FlagWord> list);

}  // namespace telvane
