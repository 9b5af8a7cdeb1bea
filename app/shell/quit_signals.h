// The signals that end the program: closing the terminal (SIGHUP), Ctrl+C
// (SIGINT) and SIGTERM ask the frame loop to quit after the frame in hand;
// the program then ends as when its window is closed (the save dialog ended,
// a running export cancelled without a partial file) and exits 0.
#pragma once

#include <SDL.h>

namespace telvane {

// Installs the quit request for SIGHUP, SIGINT and SIGTERM, except where the
// signal was ignored when the program started (as under nohup, which asks
// for exactly that). Ignores SIGPIPE, so that a closed standard output does
// not end the program. Restores the default disposition of SIGCHLD, which a
// launcher may have left ignored: child processes (the save dialog) would
// then be reaped by the system and their exit status lost.
void InstallQuitSignals();

// True once one of those signals arrived.
bool QuitSignalReceived();

// SDL_PollEvent for the frame loop, except that after a quit signal it yields
// SDL_QUIT, which ends the loop.
bool PollEventOrQuit(SDL_Event& event);

}  // namespace telvane
