// How `telvane record` learns that it should stop: Ctrl+C and SIGTERM on
// POSIX systems; Ctrl+C, Ctrl+Break and closing the console on Windows.
#pragma once

namespace telvane {

using StopHandler = void (*)(int);

// Calls handler (from a signal handler or the console's control thread) when
// the user or the system asks the command to stop.
void InstallStopRequest(StopHandler handler);

}  // namespace telvane
