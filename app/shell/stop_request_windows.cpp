#include "app/shell/stop_request.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace telvane {

namespace {

std::atomic<StopHandler> installed{nullptr};

// Windows ends the process when the handler of a console close returns: it
// waits (within the system's few seconds) for the take to be completed.
BOOL WINAPI RequestStop(DWORD event) {
  const StopHandler handler = installed.load();
  if (handler != nullptr) handler(SIGINT);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    Sleep(5000);
  }
  return TRUE;
}

}  // namespace

void InstallStopRequest(StopHandler handler) {
  installed = handler;
  SetConsoleCtrlHandler(RequestStop, TRUE);
}

}  // namespace telvane
