#include "app/desktop/dialog_owner.h"

namespace telvane {

// The Windows file dialogs run on a thread of their own without an owner, so
// that they never hold up the main window's messages.
DialogOwner DialogOwnerOf(SDL_Window*) { return {}; }

}  // namespace telvane
