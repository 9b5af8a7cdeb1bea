// Showing parts of the back buffer in the window without swapping, where the
// GLX driver offers GLX_MESA_copy_sub_buffer. The back buffer is then never
// exchanged, so it keeps every pixel from frame to frame and only what
// changed needs drawing again (see redraw_damage.h).
#pragma once

#include <SDL.h>

#include <vector>

#include "app/redraw_damage.h"

namespace telvane {

struct SubBufferPresenter {
  void* Display = nullptr;  // the X display of the window; null when not available
  unsigned long Drawable = 0;
  void (*CopySubBuffer)(void* display, unsigned long drawable, int x, int y, int width,
                        int height) = nullptr;
};

// The presenter for the window's current OpenGL context, or one that is not
// available (another window system, or a driver without the extension).
SubBufferPresenter CreateSubBufferPresenter(SDL_Window* window);

bool Available(const SubBufferPresenter& presenter);

// Copies the rectangles (framebuffer pixels, origin at the top left) of the
// back buffer to the window; the copy flushes the drawing first.
void PresentRects(const SubBufferPresenter& presenter, const std::vector<PixelRect>& rects,
                  int framebufferHeight);

}  // namespace telvane
