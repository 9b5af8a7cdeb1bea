/*
 * Turns SDL performance counter readings into elapsed seconds between successive calls.
 */
#include "app/frame_timer.h"

#include <SDL.h>

FrameTimer CreateFrameTimer() {
  FrameTimer timer;
  timer.LastCount = static_cast<int64_t>(SDL_GetPerformanceCounter());
  timer.Frequency = static_cast<int64_t>(SDL_GetPerformanceFrequency());
  // A frequency of 1,000,000 counts per second gives 0.000001 seconds per count.
  timer.SecondsPerCount = 1.0 / static_cast<double>(timer.Frequency);
  return timer;
}

double Tick(FrameTimer& timer) {
  const int64_t now = static_cast<int64_t>(SDL_GetPerformanceCounter());
  // The first Tick measures from CreateFrameTimer.
  const int64_t delta = now - timer.LastCount;
  timer.LastCount = now;
  return static_cast<double>(delta) * timer.SecondsPerCount;
}
