// "telvane replay": feeds a take's head, hands and buttons into a Monado
// remote driver at the take's own timing, without a window.
#pragma once

#include <atomic>

#include "app/commands/command_line.h"

namespace telvane {

// Feeds line.TakePath to line.Destination until the take has ended (with line.Loop:
// until stop). A take that cannot be read, a destination that cannot be
// used, nobody listening there or the driver going away ends it with one
// line on stderr. Returns the exit code: 0 when everything was fed, else 1.
int ReplayTake(const CommandLine& line, const std::atomic<bool>& stop);

// ReplayTake until its end or SIGINT/SIGTERM.
int RunReplayCommand(const CommandLine& line);

}  // namespace telvane
