// Seconds between frames, from the high-resolution performance counter.
#pragma once

#include <cstdint>

namespace telvane {

struct FrameTimer {
  double SecondsPerCount = 0.0;  // 1 / the counter's ticks per second
  int64_t LastCount = 0;         // counter at the previous Tick
};

// The high-resolution performance counter now.
int64_t ReadCounter();

FrameTimer CreateFrameTimer();

// Seconds since the previous Tick (or since creation).
double Tick(FrameTimer& timer);

// The same arithmetic on counter values given by the caller.
FrameTimer CreateFrameTimer(int64_t count, int64_t frequency);
double Tick(FrameTimer& timer, int64_t now);

}  // namespace telvane
