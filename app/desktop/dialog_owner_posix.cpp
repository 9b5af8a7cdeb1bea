#include "app/desktop/dialog_owner.h"

// Last: the X11 headers it pulls in define macros (None, Status, ...) that
// clash with names elsewhere in the program.
#include <SDL_syswm.h>

namespace telvane {

DialogOwner DialogOwnerOf(SDL_Window* window) {
  DialogOwner owner;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    owner.X11Window = static_cast<unsigned long>(info.info.x11.window);
  }
  return owner;
}

}  // namespace telvane
