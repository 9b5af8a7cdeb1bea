// "telvane stream": sends live samples, or a take at its own timing, as OSC
// to one destination, without a window.
#pragma once

#include <atomic>

#include "app/commands/command_line.h"

namespace telvane {

// Streams until line.Seconds have passed, the take has ended or stop becomes
// true. A destination that cannot be used or a receiver that refuses the
// messages ends it with one line on stderr. A stream that ends well says on
// stdout what it sent ("Sent 451 samples to osc://127.0.0.1:39539 (vmc)").
// Returns the exit code: 0 when everything was sent, 1 otherwise.
int StreamSamples(const CommandLine& line, const std::atomic<bool>& stop);

// StreamSamples until its end or SIGINT/SIGTERM.
int RunStreamCommand(const CommandLine& line);

}  // namespace telvane
