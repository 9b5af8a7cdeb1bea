// "telvane record": records a take from the runtime link without a window.
#pragma once

#include <atomic>

#include "app/commands/command_line.h"

namespace telvane {

inline constexpr int kRecordRate = 90;  // samples per second

// Records at kRecordRate into line.OutPath until line.Seconds have passed or
// stop becomes true, then completes the take. Messages go to stderr. Returns
// the exit code: 0 when the take is complete on disk, 1 otherwise.
int RecordTake(const CommandLine& line, const std::atomic<bool>& stop);

// RecordTake until line.Seconds or SIGINT/SIGTERM.
int RunRecordCommand(const CommandLine& line);

}  // namespace telvane
