#include "output/take_pacing.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace telvane {

namespace {

constexpr std::chrono::milliseconds kStopCheckInterval{50};

}  // namespace

Result<uint64_t> PlayAtTakeTiming(std::span<const TrackingSample> samples, bool loop,
                                  std::optional<double> seconds, const std::atomic<bool>& stop,
                                  const std::function<Result<>(const TrackingSample&)>& send) {
  using Clock = std::chrono::steady_clock;
  uint64_t sent = 0;
  if (samples.empty()) return sent;
  const double first = samples.front().Time;
  const double last = samples.back().Time;
  const double lap = samples.size() > 1 ? (last - first) * static_cast<double>(samples.size()) /
                                              static_cast<double>(samples.size() - 1)
                                        : 0.0;
  const Clock::time_point start = Clock::now();
  auto at = [&](double offset) {
    return start +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(offset));
  };
  for (uint64_t round = 0;; ++round) {
    const double roundStart = static_cast<double>(round) * lap;
    for (const TrackingSample& sample : samples) {
      double offset = roundStart + (static_cast<double>(sample.Time) - first);
      // A time that goes backwards or is not a number is sent at once.
      if (!(offset >= 0.0)) offset = 0.0;
      if (seconds && offset > *seconds) return sent;
      // In short steps, so that a stop is seen within a tenth of a second
      // whatever the take's timing.
      for (const Clock::time_point due = at(offset); !stop && Clock::now() < due;) {
        std::this_thread::sleep_until(std::min(due, Clock::now() + kStopCheckInterval));
      }
      if (stop) return sent;
      if (Result<> one = send(sample); !one.Ok) return FailureOf(one);
      ++sent;
    }
    if (!loop || !(lap > 0.0)) return sent;
  }
}

}  // namespace telvane
