// The main window as owner of the save and open dialogs.
#pragma once

struct SDL_Window;

namespace telvane {

// The main window that owns a dialog (an X11 window id; 0 when unknown).
struct DialogOwner {
  unsigned long X11Window = 0;
};

// The X11 window id of the window; 0 when it is not an X11 window.
DialogOwner DialogOwnerOf(SDL_Window* window);

}  // namespace telvane
