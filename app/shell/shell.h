// Process entry: start-up, the frame loop and shutdown.
#pragma once

#include "app/shell/shell_options.h"

namespace telvane {

// Environment variable naming a file that receives, at a normal exit, the
// number of frames made, the seconds they spanned, the pacing rate and
// whether the loop paced itself (used by the end-to-end tests).
inline constexpr const char* kFrameStatsEnvVar = "TELVANE_FRAME_STATS";

// Runs the program; returns the exit code: 0 after the window was closed, 1
// when the window, the graphics context or the runtime link cannot be started.
int RunShell(const ShellOptions& options);

}  // namespace telvane
