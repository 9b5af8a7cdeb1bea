// "telvane export": writes the exports of a take file without a window.
#pragma once

#include <cstdio>

#include "app/commands/command_line.h"

namespace telvane {

// Reads line.TakePath and writes every export asked for, each failure one
// line on errors; progress lines too when showProgress. With line.From or
// line.To every export covers only that range, times counted from its start.
// Returns 0 when every export succeeded, 2 (one line) for a range that is
// not within the take, 1 otherwise.
int ExportTake(const CommandLine& line, std::FILE* errors, bool showProgress);

// ExportTake to stderr, with progress when stderr is a terminal.
int RunExportCommand(const CommandLine& line);

}  // namespace telvane
