/*
 * Sets up, resizes and releases the main window's OpenGL context through SDL. The attributes come
 * before the window is created; then the context is created and made current, the swap interval is
 * asked for and the viewport is fitted.
 */
#include "app/present/graphics.h"

#include <SDL_opengl.h>

namespace telvane {

void SetGraphicsAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}

bool CreateGraphics(SDL_Window* window, GraphicsDevice& graphics) {
  graphics.Context = SDL_GL_CreateContext(window);
  if (graphics.Context == nullptr) return false;
  SDL_GL_MakeCurrent(window, graphics.Context);
  // SDL returns 0 when the swap interval was accepted.
  graphics.SwapIntervalSet = SDL_GL_SetSwapInterval(1) == 0;
  // The first viewport matches the drawable size, which on high-density displays can differ from
  // the window's size.
  ResizeViewport(window);
  return true;
}

void ReleaseGraphics(GraphicsDevice& graphics) {
  if (graphics.Context != nullptr) {
    SDL_GL_DeleteContext(graphics.Context);
    graphics.Context = nullptr;
  }
}

bool ResizesViewport(const SDL_Event& event, bool minimised) {
  return event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
         !minimised;
}

void ResizeViewport(SDL_Window* window) {
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(window, &width, &height);
  glViewport(0, 0, width, height);
}

}  // namespace telvane
