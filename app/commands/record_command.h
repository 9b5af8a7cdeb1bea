// "telvane record": records a take from the runtime link without a window.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/commands/command_line.h"

namespace telvane {

// Records on the capture grid at line.Rate (default: the headset's refresh
// rate) into line.OutPath, from point 0 up to the point at line.Seconds
// (rate x seconds + 1 samples) or until stop becomes true, then completes the
// take. Failures go to stderr; the line saying what was written goes to
// results and, without line.Seconds, the line saying how to stop goes to
// messages (either may be null). Returns the exit code: 0 when the take is
// complete on disk, 1 otherwise.
int RecordTake(const CommandLine& line, const std::atomic<bool>& stop, std::FILE* results = nullptr,
               std::FILE* messages = nullptr);

// "Recorded N samples (D s) to FILE": what a finished take holds.
std::string RecordedLine(int64_t samples, double seconds, const std::string& path);

// RecordTake until line.Seconds or SIGINT/SIGTERM.
int RunRecordCommand(const CommandLine& line);

}  // namespace telvane
