// The program's command line: the window (the default), or one of the
// window-less commands "record", "export", "info", "stream" and "replay".
#pragma once

#include <optional>
#include <span>
#include <string>

#include "app/shell/shell_options.h"
#include "output/osc_format.h"
#include "text/result.h"

namespace telvane {

enum class CommandKind { Window, Help, Version, Record, Export, Info, Stream, Replay };

// Environment variable choosing the runtime link when --runtime is absent.
inline constexpr const char* kRuntimeEnvVar = "TELVANE_RUNTIME";

struct CommandLine {
  CommandKind Command = CommandKind::Window;
  RuntimeChoice Runtime = RuntimeChoice::Virtual;
  std::optional<std::string> RecordingsDir;  // --recordings-dir DIR
  std::optional<std::string> OpenPath;       // --open FILE (window)
  bool ShowPlots = false;                    // --plots (window)
  // --rate HZ (window, record and stream): samples per second; unset: the
  // headset's refresh rate.
  std::optional<double> Rate;
  // --verbose: the window's event trace on standard output, and the OpenXR
  // loader's own messages on standard error.
  bool Verbose = false;
  // record, stream
  std::optional<double> Seconds;  // --seconds N; unset: until SIGINT/SIGTERM
  std::string OutPath;            // --out TAKE.telvane
  // export, info, replay
  std::string TakePath;
  bool Json = false;                          // info --json
  std::optional<std::string> CsvPath;         // --csv OUT.csv
  std::optional<std::string> DaePath;         // --dae OUT.dae
  std::optional<std::string> GltfPath;        // --gltf OUT.glb
  std::optional<std::string> MarkersPath;     // --markers OUT.csv
  std::optional<std::string> DevicesCsvPath;  // --devices-csv OUT.csv
  std::optional<std::string> TablePath;       // --table OUT.csv
  std::optional<std::string> McapPath;        // --mcap OUT.mcap
  bool Force = false;                         // --force: an existing export file is replaced
  // stream, replay
  // --to osc://HOST:PORT or monado-remote://HOST:PORT, checked when used
  std::string Destination;
  OscFormat Format = OscFormat::Vmc;          // --format vmc|telvane
  std::optional<std::string> StreamTakePath;  // --take FILE: stream a take, not live
  bool Loop = false;                          // --loop: replay until stopped
  // export
  std::optional<double> From;  // --from S: export from S seconds on
  std::optional<double> To;    // --to S: export up to S seconds
};

// Parses the arguments after the program name. runtimeEnv is the value of
// kRuntimeEnvVar (null when unset); --runtime overrides it.
// Error is one line naming the problem.
Result<CommandLine> ParseCommandLine(std::span<const char* const> args, const char* runtimeEnv);

// The text "--help" prints.
std::string HelpText();

// The line "--version" prints.
std::string VersionText();

// Exit code for a command line that cannot be parsed.
inline constexpr int kUsageExitCode = 2;

}  // namespace telvane
