// "telvane export": writes the exports of a take file without a window.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/commands/command_line.h"
#include "export/export_control.h"

namespace telvane {

// Reads line.TakePath and writes every export asked for, each failure one
// line on errors; progress lines too when showProgress. Each file written is
// one line on results (when not null). A destination that exists is refused
// unless line.Force. With line.From or line.To every export covers only that
// range, times counted from its start. control (may be null) stops the
// exports when cancelled, leaving no file behind. Returns 0 when every export
// succeeded, 2 (one line) for a range that is not within the take, 1
// otherwise.
int ExportTake(const CommandLine& line, std::FILE* errors, bool showProgress,
               std::FILE* results = nullptr, ExportControl* control = nullptr);

// The line that says the main CSV at path repeats times: the number of rows
// whose Time reads as the row before's, and the table that does not.
std::string CsvRepeatsLine(const std::string& path, uint64_t repeats);

// ExportTake to stderr, with progress when stderr is a terminal, and the
// files written on stdout. SIGHUP,
// SIGINT and SIGTERM stop it: the temporary file of the export in hand is
// removed, then the program ends by that signal.
int RunExportCommand(const CommandLine& line);

}  // namespace telvane
