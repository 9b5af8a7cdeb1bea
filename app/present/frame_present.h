// Drawing the frame's ImGui output and showing it. Where presenting does not
// wait for the vertical blank anyway and the driver can show part of the back
// buffer, the back buffer is kept from frame to frame and only the tiles that
// changed are drawn and shown; otherwise the whole frame is drawn and swapped.
#pragma once

#include <SDL.h>
#include <imgui.h>

#include "app/present/redraw_check.h"
#include "app/present/redraw_damage.h"
#include "app/present/sub_buffer_present.h"

namespace telvane {

// Set to 1, this environment variable switches partial redrawing off: every
// frame is drawn whole and swapped (to compare, or where a driver shows
// partial frames wrongly).
inline constexpr const char* kWholeFramesEnvVar = "TELVANE_WHOLE_FRAMES";

struct FramePresenting {
  SubBufferPresenter Presenter;
  RedrawTiles Tiles;
  bool BackBufferLost = true;  // after a swap, at the start, or when the window was uncovered
  // Frames still to be swapped whole after the window changed size: the
  // driver gives the back buffer the new size only on a swap, and until then
  // parts copied from it would land shifted.
  int SwapsAfterResize = 0;
  RedrawCheck Check;  // a test's comparison of each partial frame with a whole one
};

// Prepares presenting for the window's current context. wholeFrames: the
// value of kWholeFramesEnvVar (null when unset).
FramePresenting CreateFramePresenting(SDL_Window* window, const char* wholeFrames);

// Draws the frame and shows it. partial: presenting need not wait for the
// vertical blank (the loop paces itself), so the back buffer may be kept.
void DrawAndPresent(FramePresenting& presenting, SDL_Window* window, ImDrawData& frame,
                    const float clearColour[4], bool partial);

// Follows the window events that leave its content to be shown again whole.
void FollowWindowEvent(FramePresenting& presenting, const SDL_Event& event);

}  // namespace telvane
