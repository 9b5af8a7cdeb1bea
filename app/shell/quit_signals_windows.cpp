#include "app/shell/quit_signals.h"

#include <atomic>

#include "app/shell/stop_request.h"

namespace telvane {

namespace {

std::atomic<bool> quitRequested{false};

// Ctrl+C, Ctrl+Break, closing the console, logging off and shutting down all
// ask the frame loop to quit after the frame in hand.
void RequestQuit(int) { quitRequested = true; }

}  // namespace

void InstallQuitSignals() { InstallStopRequest(RequestQuit); }

bool QuitSignalReceived() { return quitRequested; }

bool PollEventOrQuit(SDL_Event& event) {
  if (QuitSignalReceived()) {
    event = SDL_Event{};
    event.type = SDL_QUIT;
    return true;
  }
  return SDL_PollEvent(&event) != 0;
}

}  // namespace telvane
