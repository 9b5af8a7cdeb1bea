/*
 * Routes SIGINT and SIGTERM to one handler through sigaction.
 */
#include <csignal>

#include "app/commands/stop_request.h"

namespace telvane {

void InstallStopRequest(StopHandler handler) {
  // Zeroed: no flags are set, and the cleared mask blocks no extra signals during the handler.
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace telvane
