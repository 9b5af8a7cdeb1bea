// The main window as owner of the save dialogs.
#pragma once

#include <SDL.h>

#include "app/desktop/save_dialog.h"

namespace telvane {

// The X11 window id of the window; 0 when it is not an X11 window.
DialogOwner DialogOwnerOf(SDL_Window* window);

}  // namespace telvane
