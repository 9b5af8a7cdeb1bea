// Where the windows go: the layout a first start shows, the way back to it,
// and keeping every title bar inside the main window when that shrinks.
#pragma once

#include <imgui.h>

#include <span>

namespace telvane {

struct WindowPlacement {
  const char* Name;
  ImVec2 Pos;
  ImVec2 Size;
};

// The windows side by side in a main window of 1280 x 800 below the menu
// bar, each large enough for its labels and values, none overlapping.
std::span<const WindowPlacement> DefaultWindowPlacements();

// Gives every window of the default layout that the settings file does not
// know its default place and size. Must run after the settings file has
// been read (the first NewFrame reads it) and before the windows are first
// begun; a window the settings file knows keeps its saved placement.
void AddDefaultPlacementsWhereUnset();

// Puts every window of the default layout back at its default place and
// size, open and not collapsed, also those not shown at the moment.
void ResetWindowLayout();

// Moves any window whose title bar lies (partly) outside the display, or
// under the top inset (the menu bar), back inside. Run each frame after
// NewFrame.
void KeepTitleBarsOnScreen(float topInset);

// The main menu bar with "Window" > "Reset Layout" and "Plots" (which shows
// or hides the Plots window). Returns its height.
float DrawMainMenuBar(bool& showPlots);

}  // namespace telvane
