// How the window and the commands (`record`, `export`, `stream`, `replay`)
// learn that they should stop: SIGHUP (the terminal closed), SIGINT and
// SIGTERM on POSIX systems, unless the signal was ignored when the program
// started (as under nohup); Ctrl+C, Ctrl+Break and closing the console on
// Windows, reported as SIGINT.
#pragma once

namespace telvane {

using StopHandler = void (*)(int);

// Calls handler (from a signal handler or the console's control thread) with
// the signal when the user or the system asks the command to stop.
void InstallStopRequest(StopHandler handler);

}  // namespace telvane
