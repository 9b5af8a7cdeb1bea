// What the window is started with: the runtime link, where takes go, and a
// take to open at start.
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
};

}  // namespace telvane
