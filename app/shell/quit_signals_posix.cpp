#include "app/shell/quit_signals.h"

#include <SDL.h>

#include <csignal>

#include "app/shell/stop_request.h"

namespace telvane {

namespace {

volatile std::sig_atomic_t quitRequested = 0;

void RequestQuit(int) { quitRequested = 1; }

}  // namespace

void InstallQuitSignals() {
  // A closed standard output must not end the program: trace lines written
  // to it are then simply lost.
  std::signal(SIGPIPE, SIG_IGN);
  InstallStopRequest(RequestQuit);

  struct sigaction childDefault {};
  sigemptyset(&childDefault.sa_mask);
  childDefault.sa_handler = SIG_DFL;
  sigaction(SIGCHLD, &childDefault, nullptr);
}

bool QuitSignalReceived() { return quitRequested != 0; }

bool PollEventOrQuit(SDL_Event& event) {
  if (QuitSignalReceived()) {
    event = SDL_Event{};
    event.type = SDL_QUIT;
    return true;
  }
  return SDL_PollEvent(&event) != 0;
}

}  // namespace telvane
