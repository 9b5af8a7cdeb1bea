// "telvane info": a take's metadata and tracking figures, as text or JSON.
#pragma once

#include <cstdio>

#include "app/commands/command_line.h"

namespace telvane {

// Reads line.TakePath and prints its description and figures on out (JSON
// with line.Json). A take that cannot be read is one line on errors. Returns
// 0, or 1 when the take cannot be read.
int DescribeTake(const CommandLine& line, std::FILE* out, std::FILE* errors);

// DescribeTake to stdout and stderr.
int RunInfoCommand(const CommandLine& line);

}  // namespace telvane
