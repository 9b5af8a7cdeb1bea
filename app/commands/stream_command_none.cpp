// "telvane stream" in a build without live output: one line, exit code 1.
#include "app/commands/stream_command.h"

#include <cstdio>

#include "text/report.h"

namespace telvane {

int StreamSamples(const CommandLine&, const std::atomic<bool>&) {
  Report("\"stream\" needs live output, which is not part of this build");
  return 1;
}

int RunStreamCommand(const CommandLine& line) {
  const std::atomic<bool> stop{false};
  return StreamSamples(line, stop);
}

}  // namespace telvane
