// "telvane replay" in a build without live output: one line, exit code 1.
#include "app/commands/replay_command.h"

#include <cstdio>

namespace telvane {

int ReplayTake(const CommandLine&, const std::atomic<bool>&) {
  std::fputs("telvane: \"replay\" needs live output, which is not part of this build\n", stderr);
  return 1;
}

int RunReplayCommand(const CommandLine& line) {
  const std::atomic<bool> stop{false};
  return ReplayTake(line, stop);
}

}  // namespace telvane
