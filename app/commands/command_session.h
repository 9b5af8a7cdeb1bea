// The runtime session of a window-less command: the runtime link chosen on
// the command line, started as an invisible client.
#pragma once

#include "app/commands/command_line.h"
#include "runtime/ovr_api.h"

namespace telvane {

// Starts the link and creates a session; null (after one line on stderr)
// when either fails.
ovrSession OpenCommandSession(const CommandLine& line);

void CloseCommandSession(ovrSession session);

}  // namespace telvane
