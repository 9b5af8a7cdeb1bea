#include "panels/device_colours.h"

#include <array>
#include <utility>

namespace telvane {

namespace {

constexpr std::array<std::pair<std::string_view, ImU32>, 12> kRoleColours = {{
    {"waist", 0xFF4848F0},           // red
    {"chest", 0xFF70A0FF},           // salmon
    {"left foot", 0xFF40D040},       // green
    {"right foot", 0xFFB0C000},      // teal
    {"left knee", 0xFF90E890},       // pale green
    {"right knee", 0xFFE0E070},      // pale teal
    {"left elbow", 0xFFFF60B0},      // violet
    {"right elbow", 0xFFA070FF},     // pink
    {"left shoulder", 0xFFFFA0D8},   // lilac
    {"right shoulder", 0xFFC0A0FF},  // rose
    {"camera", 0xFFC0C0C0},          // grey
    {"keyboard", 0xFF80B0B0},        // khaki
}};

constexpr std::array<ImU32, 8> kIndexColours = {
    0xFF4040FF,  // red
    0xFF40D040,  // green
    0xFFFF8040,  // light blue
    0xFF40C0FF,  // amber
    0xFFFF40C0,  // violet
    0xFFC0FF40,  // teal
    0xFF8080FF,  // pink
    0xFF00A0A0,  // olive
};

}  // namespace

ImU32 HandColour(int hand) { return hand == 0 ? kLeftHandColour : kRightHandColour; }

ImU32 TrackerColour(std::string_view role, std::size_t index) {
  for (const auto& [name, colour] : kRoleColours) {
    if (name == role) return colour;
  }
  return kIndexColours[index % kIndexColours.size()];
}

}  // namespace telvane
