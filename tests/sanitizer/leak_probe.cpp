// Shows that the leak suppressions hide libdbus's block and nothing of ours:
// starts SDL's video subsystem as the program does (which leaves libdbus's
// block behind), then loses a block of its own. Run under LeakSanitizer with
// the suppressions, exactly that block of 77 bytes must be reported.
#include <SDL.h>

#include <cstdio>

namespace {

char* volatile lost = nullptr;

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "cannot start the video subsystem: %s\n", SDL_GetError());
    return 2;
  }
  SDL_Quit();
  lost = new char[77];
  lost = nullptr;
  return 0;
}
