// Waiting in tests for something another thread does, without fixed sleeps.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace telvane::test {

// Waits until `done` holds, asking again every few milliseconds; false when
// it still does not hold after `seconds`.
inline bool WaitFor(const std::function<bool()>& done, double seconds = 5.0) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace telvane::test
