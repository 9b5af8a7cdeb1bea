// Where the windows go: the layout a first start shows, the way back to it,
// and keeping every title bar inside the main window when that shrinks.
#pragma once

#include <imgui.h>

#include <span>

#include "panels/window_visibility.h"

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

// The default layout's main window size, which the placements fill.
inline const ImVec2 kDefaultLayoutSize{1280.0f, 800.0f};

// A default placement fitted to a main window of the given size: places and
// sizes scale with it (the menu bar's strip stays as it is). A size that is
// not positive leaves the placement as it is.
WindowPlacement FitPlacement(const WindowPlacement& placement, ImVec2 display);

// Puts every window of the default layout back at its default place and
// size fitted to the current main window, open and not collapsed, also those
// not shown at the moment.
void ResetWindowLayout();

// Moves any window whose title bar lies (partly) outside the display, or
// under the top inset (the menu bar), back inside. Run each frame after
// NewFrame.
void KeepTitleBarsOnScreen(float topInset);

// The main menu bar: "Window" lists every window with a check mark that
// shows or hides it (the Plots window last), then "Reset Layout" and
// "Keyboard Shortcuts". Returns its height.
float DrawMainMenuBar(WindowVisibility& visibility, bool& showShortcuts, bool& showPlots);

}  // namespace telvane
