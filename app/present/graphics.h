// The OpenGL context of the main window.
#pragma once

#include <SDL.h>

namespace telvane {

struct GraphicsDevice {
  SDL_GLContext Context = nullptr;  // null when absent or released
  bool SwapIntervalSet = false;     // the driver accepted one frame per vertical blank
};

// The framebuffer the window must be created with: call before SDL_CreateWindow.
void SetGraphicsAttributes();

// Creates the context for the window, makes it current and asks for one frame
// per vertical blank. Returns false when no context could be created; the
// reason is then in SDL_GetError.
bool CreateGraphics(SDL_Window* window, GraphicsDevice& graphics);

// Deletes the context if present and clears it.
void ReleaseGraphics(GraphicsDevice& graphics);

// Whether the event makes the viewport follow a new window size: a size change
// of a window that is not minimised.
bool ResizesViewport(const SDL_Event& event, bool minimised);

// Sets the viewport to the window's drawable size.
void ResizeViewport(SDL_Window* window);

}  // namespace telvane
