// What the window is started with: the runtime link, where takes go, a take
// to open at start, and the capture rate.
#pragma once

#include <optional>
#include <string>

namespace telvane {

enum class RuntimeChoice { Virtual, OpenXr };

struct ShellOptions {
  RuntimeChoice Runtime = RuntimeChoice::Virtual;
  std::optional<std::string> RecordingsDir;  // default: the data home's folder
  std::optional<std::string> OpenPath;       // a take to play back at start
  bool ShowPlots = false;                    // the Plots window open at start
  std::optional<double> Rate;  // samples per second; default: the headset's refresh rate
  // The number of every event the window takes, one a line on standard
  // output (--verbose, or TELVANE_EVENT_TRACE set); otherwise nothing goes
  // there.
  bool TraceEvents = false;
};

// Environment variable asking the window for its event trace.
inline constexpr const char* kEventTraceEnvVar = "TELVANE_EVENT_TRACE";

}  // namespace telvane
