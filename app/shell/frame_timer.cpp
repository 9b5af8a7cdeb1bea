#include "app/shell/frame_timer.h"

#include <SDL.h>

namespace telvane {

int64_t ReadCounter() { return static_cast<int64_t>(SDL_GetPerformanceCounter()); }

FrameTimer CreateFrameTimer() {
  // The counter is read before the frequency, so the first Tick also covers
  // the frequency query.
  const int64_t count = ReadCounter();
  return CreateFrameTimer(count, static_cast<int64_t>(SDL_GetPerformanceFrequency()));
}

double Tick(FrameTimer& timer) { return Tick(timer, ReadCounter()); }

FrameTimer CreateFrameTimer(int64_t count, int64_t frequency) {
  FrameTimer timer;
  timer.LastCount = count;
  timer.SecondsPerCount = 1.0 / static_cast<double>(frequency);
  return timer;
}

double Tick(FrameTimer& timer, int64_t now) {
  const int64_t delta = now - timer.LastCount;
  timer.LastCount = now;
  return static_cast<double>(delta) * timer.SecondsPerCount;
}

}  // namespace telvane
