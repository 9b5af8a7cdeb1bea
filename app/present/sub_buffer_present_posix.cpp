/*
 * Copies chosen rectangles of an SDL window's OpenGL back buffer to the screen through
 * GLX_MESA_copy_sub_buffer, on X11 only. CreateSubBufferPresenter returns an empty presenter
 * unless the window is X11, the current GLX context draws to it, and both the extension and its
 * function are found. PresentRects calls the stored function unchecked, so it needs a presenter
 * for which Available is true.
 */
#include "app/present/sub_buffer_present.h"

#include <GL/glx.h>
#include <SDL_syswm.h>

#include <cstring>

namespace telvane {

namespace {

using CopySubBufferFunction = void (*)(Display*, GLXDrawable, int, int, int, int);

// Matches name only as a whole space-separated word: for "GLX_A" in "GLX_AB GLX_A", the first hit
// fails the end test, the search resumes past it, and the second hit passes.
bool HasExtension(const char* extensions, const char* name) {
  if (extensions == nullptr) return false;
  const std::size_t length = std::strlen(name);
  for (const char* at = extensions; (at = std::strstr(at, name)) != nullptr; at += length) {
    const bool starts = at == extensions || at[-1] == ' ';
    const bool ends = at[length] == ' ' || at[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

SubBufferPresenter CreateSubBufferPresenter(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return {};
  }
  Display* display = info.info.x11.display;
  // Only a GLX context draws to this window's X drawable.
  if (glXGetCurrentContext() == nullptr || glXGetCurrentDrawable() != info.info.x11.window) {
    return {};
  }
  if (!HasExtension(glXQueryExtensionsString(display, DefaultScreen(display)),
                    "GLX_MESA_copy_sub_buffer")) {
    return {};
  }
  const auto copySubBuffer = reinterpret_cast<void*>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
  if (copySubBuffer == nullptr) return {};
  return {display, info.info.x11.window, copySubBuffer};
}

bool Available(const SubBufferPresenter& presenter) { return presenter.CopySubBuffer != nullptr; }

// Rects count rows from the top: with framebufferHeight 800, a rect at Y 10 of height 20 is copied
// from row 770.
void PresentRects(const SubBufferPresenter& presenter, const std::vector<PixelRect>& rects,
                  int framebufferHeight) {
  const auto copy = reinterpret_cast<CopySubBufferFunction>(presenter.CopySubBuffer);
  auto* const display = static_cast<Display*>(presenter.Display);
  for (const PixelRect& rect : rects) {
    // The extension counts rows from the bottom, as OpenGL does.
    copy(display, presenter.Drawable, rect.X, framebufferHeight - (rect.Y + rect.Height),
         rect.Width, rect.Height);
  }
}

}  // namespace telvane
