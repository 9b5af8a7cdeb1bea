/*
 * Checks PlayAtTakeTiming, which passes a take's samples to a send callback spaced by their
 * recorded times. A take plays once or looped, optionally for a limit in seconds, and the call
 * returns how many were sent. The cases record the time each send saw, so both the order and where
 * playback stopped can be compared. Further tests cover an empty take, times that go backwards or
 * are NaN, and a stop that must cut short an hour-long wait.
 */
#include "output/take_pacing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace telvane {
namespace {

// Times start at 10 s and step by interval; every other field stays zero.
std::vector<TrackingSample> Samples(int count, double interval) {
  std::vector<TrackingSample> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) samples[i].Time = static_cast<float>(10.0 + i * interval);
  return samples;
}

TEST(TakePacing, SendsEverySampleInOrderAndStopsWhereAsked) {
  const std::vector<TrackingSample> samples = Samples(6, 0.001);
  struct Case {
    const char* Name;
    bool Loop;
    std::optional<double> Seconds;
    int FailAt;     // the send that fails; -1 none
    int StopAfter;  // sets stop after this many sends; -1 never
    uint64_t Sent;  // when no send fails
    std::vector<float> Times;
  };
  // "for a while": at 0.0025 s the samples at 0, 1 and 2 ms are sent and the one at 3 ms is not.
  // "until an error": the failing third send yields a failed result with Value 0 and the
  // callback's text. "looped": after the sixth sample the take starts over at 10.0, and the stop
  // set in the eighth send ends it with 8 sent.
  const Case cases[] = {
      {"once",
       false,
       std::nullopt,
       -1,
       -1,
       6,
       {10.0f, 10.001f, 10.002f, 10.003f, 10.004f, 10.005f}},
      {"for a while", false, 0.0025, -1, -1, 3, {10.0f, 10.001f, 10.002f}},
      {"until an error", false, std::nullopt, 2, -1, 0, {10.0f, 10.001f, 10.002f}},
      {"looped until stopped",
       true,
       std::nullopt,
       -1,
       8,
       8,
       {10.0f, 10.001f, 10.002f, 10.003f, 10.004f, 10.005f, 10.0f, 10.001f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::atomic<bool> stop{false};
    std::vector<float> times;
    const Result<uint64_t> result =
        PlayAtTakeTiming(samples, c.Loop, c.Seconds, stop, [&](const TrackingSample& sample) {
          times.push_back(sample.Time);
          // FailAt is the zero-based index of the send that fails.
          if (static_cast<int>(times.size()) - 1 == c.FailAt) return Result<>(Fail("gone"));
          if (static_cast<int>(times.size()) == c.StopAfter) stop = true;
          return Result<>(Done{});
        });
    EXPECT_EQ(result.Ok, c.FailAt < 0);
    EXPECT_EQ(result.Value, c.Sent);
    EXPECT_EQ(result.Error, c.FailAt >= 0 ? "gone" : "");
    EXPECT_EQ(times, c.Times);
  }
}

TEST(TakePacing, NothingToPlayAndTimesThatGoBackwardsOrAreNotNumbers) {
  std::atomic<bool> stop{false};
  int calls = 0;
  auto count = [&](const TrackingSample&) -> Result<> {
    ++calls;
    return Done{};
  };
  // An empty take, even looped, returns 0 at once without calling send.
  EXPECT_EQ(PlayAtTakeTiming({}, true, std::nullopt, stop, count).Value, 0u);
  std::vector<TrackingSample> odd = Samples(3, 0.001);
  // A time 100 s before the first sample and a NaN time neither stall playback nor drop a sample:
  // all 3 are sent.
  odd[1].Time = -100.0f;
  odd[2].Time = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(PlayAtTakeTiming(odd, false, std::nullopt, stop, count).Value, 3u);
  EXPECT_EQ(calls, 3);
}

// A take whose next sample is an hour away (a crafted time, a long pause)
// still stops as soon as asked.
TEST(TakePacing, AStopEndsEvenALongWait) {
  std::atomic<bool> stop{false};
  // The second sample lies 3600 s after the first; the stop at about 100 ms must end the wait,
  // leaving 1 sent in well under 2 s.
  const std::vector<TrackingSample> samples = Samples(2, 3600.0);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
  });
  const auto start = std::chrono::steady_clock::now();
  const Result<uint64_t> sent = PlayAtTakeTiming(
      samples, false, std::nullopt, stop, [](const TrackingSample&) -> Result<> { return Done{}; });
  stopper.join();
  EXPECT_EQ(sent.Value, 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace telvane
