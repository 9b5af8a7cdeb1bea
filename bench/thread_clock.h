// What the capture benchmarks share: a round count from the environment and
// the processor time a thread has used.
#pragma once

#include <pthread.h>

#include <cstdlib>
#include <ctime>
#include <thread>

namespace telvane {

// The positive whole number in environment variable `name`, else fallback.
inline int EnvInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int value = text != nullptr ? std::atoi(text) : 0;
  return value > 0 ? value : fallback;
}

// Processor seconds `thread` has used so far.
inline double ThreadSeconds(std::thread& thread) {
  clockid_t clock{};
  if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0) return 0.0;
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace telvane
