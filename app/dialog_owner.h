// The main window as owner of the save dialogs.
#pragma once

#include <SDL.h>

#include "panels/save_dialog.h"

// The X11 window id of the window; 0 when it is not an X11 window.
DialogOwner DialogOwnerOf(SDL_Window* window);
