#include "app/shell/quit_signals.h"

#include <windows.h>

#include <atomic>

namespace telvane {

namespace {

std::atomic<bool> quitRequested{false};

// Ctrl+C, Ctrl+Break, closing the console, logging off and shutting down all
// ask the frame loop to quit after the frame in hand. For the last three
// Windows ends the process once the handler returns, so the handler waits
// (at most the system's few seconds) for the program to finish its exit.
BOOL WINAPI RequestQuit(DWORD event) {
  quitRequested = true;
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    Sleep(5000);
  }
  return TRUE;
}

}  // namespace

void InstallQuitSignals() { SetConsoleCtrlHandler(RequestQuit, TRUE); }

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
