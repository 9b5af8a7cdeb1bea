// A button filled in the lit colour while what it stands for is under way
// (recording, playing, paused); unlit it keeps the style's colours.
#pragma once

#include <imgui.h>

namespace telvane {

inline constexpr ImU32 kLitButtonColour = 0xFFFF0000;  // opaque blue

// Draws the button; returns whether it was pressed.
bool LitButton(const char* label, bool lit);

// A button that can do nothing now: drawn disabled while whyNot is set (it
// then ignores the mouse), and hovering it shows why. Returns whether it was
// pressed.
bool OfferedButton(const char* label, bool lit, const char* whyNot);

}  // namespace telvane
