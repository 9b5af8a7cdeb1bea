#include "app/shell/quit_signals.h"

#include <SDL.h>

#include <csignal>
#include <initializer_list>

namespace telvane {

namespace {

volatile std::sig_atomic_t quitRequested = 0;

void RequestQuit(int) { quitRequested = 1; }

}  // namespace

void InstallQuitSignals() {
  // A closed standard output must not end the program: trace lines written
  // to it are then simply lost.
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = RequestQuit;
  // Interrupted system calls resume: a signal never cuts short a write of an
  // export or the wait for the save dialog.
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
    struct sigaction inherited {};
    if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }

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
