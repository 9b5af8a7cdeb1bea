/*
 * Parses the arguments after the program name, together with the runtime environment variable, and
 * hands the parsed command line to the one command it names. A parse failure is reported in one
 * line and ends with the usage exit code.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "app/commands/command_line.h"
#include "app/commands/export_command.h"
#include "app/commands/info_command.h"
#include "app/commands/record_command.h"
#include "app/commands/replay_command.h"
#include "app/commands/stream_command.h"
#include "app/shell/heap_settings.h"
#include "app/shell/shell.h"
#include "text/report.h"

int main(int argc, char** argv) {
  using namespace telvane;
  // argv + 1 skips the program name, and argc - 1 counts the rest.
  const Result<CommandLine> parsed =
      ParseCommandLine(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)),
                       std::getenv(kRuntimeEnvVar));
  if (!parsed.Ok) {
    Report(parsed.Error);
    return kUsageExitCode;
  }
  // The OpenXR loader writes its own lines to standard error; ours say what
  // failed in one. Its lines are kept for --verbose (or when asked for
  // through the loader's own variable).
  if (!parsed.Value.Verbose) setenv("XR_LOADER_DEBUG", "none", 0);
  switch (parsed.Value.Command) {
    case CommandKind::Help:
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    case CommandKind::Version:
      std::fputs(VersionText().c_str(), stdout);
      return 0;
    case CommandKind::Window:
      // Called before RunShell, and only for the window command.
      KeepFreedHeapMemory();
      {
        const char* trace = std::getenv(kEventTraceEnvVar);
        // Any non-empty value other than "0" asks for tracing, while unset, "" and "0" do not. The
        // shell traces when either this or --verbose asks for it.
        const bool traceAsked =
            trace != nullptr && trace[0] != '\0' && std::strcmp(trace, "0") != 0;
        return RunShell({parsed.Value.Runtime, parsed.Value.RecordingsDir, parsed.Value.OpenPath,
                         parsed.Value.ShowPlots, parsed.Value.Rate,
                         parsed.Value.Verbose || traceAsked});
      }
    case CommandKind::Record:
      return RunRecordCommand(parsed.Value);
    case CommandKind::Export:
      return RunExportCommand(parsed.Value);
    case CommandKind::Stream:
      return RunStreamCommand(parsed.Value);
    case CommandKind::Replay:
      return RunReplayCommand(parsed.Value);
    case CommandKind::Info:
      return RunInfoCommand(parsed.Value);
  }
  // Reached only for a Command value that no case above handles.
  return kUsageExitCode;
}
