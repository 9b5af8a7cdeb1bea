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
// bar, none overlapping, the Scene first.
std::span<const WindowPlacement> DefaultWindowPlacements();

// Gives every window of the default layout that the settings file does not
// know its default place and size. Must run after the settings file has
// been read (the first NewFrame reads it) and before the windows are first
// begun; a window the settings file knows keeps its saved placement.
void AddDefaultPlacementsWhereUnset();

// The default layout's main window size, which the placements fill.
inline const ImVec2 kDefaultLayoutSize{1280.0f, 800.0f};

// A default placement fitted to a main window of the given size: smaller
// than the default, places and sizes scale with it (the menu bar's strip
// stays as it is); larger, the Scene and the bottom strip grow and the
// columns beside the Scene keep their size. A size that is not positive
// leaves the placement as it is.
WindowPlacement FitPlacement(const WindowPlacement& placement, ImVec2 display);

// Puts every window of the default layout back at its default place and
// size fitted to the current main window, open and not collapsed, also those
// not shown at the moment.
void ResetWindowLayout();

// Whether the windows still stand as the default layout fitted to the main
// window, and the main window's size they were last seen at.
struct LayoutFollow {
  bool Following = true;
  ImVec2 Display{0.0f, 0.0f};
};

// Run each frame after NewFrame, before KeepTitleBarsOnScreen: while the
// windows stand as the default layout fitted to the main window (or as
// Reset Layout left them), a change of the main window's size fits the
// layout to the new size; once the user moved or resized a window, the
// windows stay where they are.
void FollowDisplaySize(LayoutFollow& follow);

// Whether every default window that exists stands at its fitted place and
// size for display.
bool StandsAsFittedLayout(ImVec2 display);

// Moves any window whose title bar lies (partly) outside the display, or
// under the top inset (the menu bar), back inside. Run each frame after
// NewFrame.
void KeepTitleBarsOnScreen(float topInset);

// The main menu bar: "Window" lists every window with a check mark that
// shows or hides it (the Plots window last), then "Reset Layout" (after
// which the layout follows the main window's size again) and "Keyboard
// Shortcuts". Returns its height.
float DrawMainMenuBar(WindowVisibility& visibility, bool& showShortcuts, bool& showPlots,
                      LayoutFollow& follow);

}  // namespace telvane
