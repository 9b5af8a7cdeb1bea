// "telvane replay" in a build without live output: one line, exit code 1.
#include "app/commands/replay_command.h"

#include <cstdio>

#include "text/report.h"

namespace telvane {

int ReplayTake(const CommandLine&, const std::atomic<bool>&) {
  Report("\"replay\" needs live output, which is not part of this build");
  return 1;
}

int RunReplayCommand(const CommandLine& line) {
  const std::atomic<bool> stop{false};
  return ReplayTake(line, stop);
}

}  // namespace telvane
