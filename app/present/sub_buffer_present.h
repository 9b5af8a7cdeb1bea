// Showing parts of the back buffer in the window without swapping, where the
// GLX driver offers GLX_MESA_copy_sub_buffer. The back buffer is then never
// exchanged, so it keeps every pixel from frame to frame and only what
// changed needs drawing again (see redraw_damage.h).
#pragma once

#include <SDL.h>

#include <vector>

#include "app/present/redraw_damage.h"

namespace telvane {

// Held without X types, so that only the implementation needs X headers.
struct SubBufferPresenter {
  void* Display = nullptr;  // the window's X display
  unsigned long Drawable = 0;
  void* CopySubBuffer = nullptr;  // glXCopySubBufferMESA; null when not available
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
