/*
 * Checks how a take is cut to a time range: which tracking samples, timing rows, device frames and
 * markers are kept, and how their times are rebased. It also checks the error text when a
 * requested range does not fit the take. Samples and markers are tagged with known values, so each
 * case can list exactly what survives. Both ends of a range are inclusive. Kept times count from
 * the range's From, not from the first kept sample.
 */
#include "quality/take_trim.h"

#include <gtest/gtest.h>

#include <vector>

namespace telvane {
namespace {

TEST(TakeTrim, KeepsTheRangeWithTimesFromItsStart) {
  std::vector<TrackingSample> samples(11);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Samples sit every 0.5 s, so sample i has time i/2, and a range selects indices directly.
    samples[i].Time = 0.5f * static_cast<float>(i);  // 0 to 5 s
    // The button field carries the index only as a tag, so the kept samples can be compared as a
    // list of numbers.
    samples[i].RemoteButtons = static_cast<uint32_t>(i);
  }
  // Rows like {0.75, 1.75} keep times 1.0 and 1.5 (indices 2 and 3). The first kept time becomes
  // 1.0 - 0.75 = 0.25, which shows that times are rebased to From. {2.1, 2.2} falls between
  // samples and keeps nothing.
  const struct {
    TimeRange Range;
    std::vector<uint32_t> Kept;  // by RemoteButtons
    float FirstTime;
  } cases[] = {
      {{1.0, 2.0}, {2, 3, 4}, 0.0f},
      {{0.75, 1.75}, {2, 3}, 0.25f},
      {{0.0, 5.0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.0f},
      {{4.9, 5.0}, {10}, 0.1f},
      {{2.1, 2.2}, {}, 0.0f},
  };
  for (const auto& c : cases) {
    const std::vector<TrackingSample> trimmed = TrimSamples(samples, c.Range);
    std::vector<uint32_t> kept;
    for (const TrackingSample& s : trimmed) kept.push_back(s.RemoteButtons);
    // The range is streamed into the failure message because the rows carry no name of their own.
    EXPECT_EQ(kept, c.Kept) << c.Range.From << ".." << c.Range.To;
    // FirstTime is only checked when something was kept, so the empty row's 0.0f is never
    // compared.
    if (!trimmed.empty()) {
      EXPECT_NEAR(trimmed.front().Time, c.FirstTime, 1e-6f);
    }
  }
}

// The timing and the devices of a trimmed stretch are those of its samples,
// frame for frame, gaps and all.
TEST(TakeTrim, CutsTheTimingAndTheDevicesWithTheSamples) {
  std::vector<TrackingSample> samples(11);
  std::vector<SampleTiming> timing(11);
  DeviceTrack devices;
  devices.Devices = {{DeviceKind::Tracker, -1, -1, "Waist", "waist", ""}};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i].Time = 0.5f * static_cast<float>(i);
    timing[i].RuntimeTime = 100.0 + static_cast<double>(i);
    std::vector<DeviceState> states;
    // Every third frame (i = 0, 3, 6, 9) gets no state. This shows that an empty frame keeps its
    // place in the track rather than being dropped.
    if (i % 3 != 0) states.push_back({0, DeviceLocation{kDeviceLocated, {}, {}, {}, 0.0f}});
    // Position x is set to the frame index, so each cut frame can be traced back to the source
    // frame it came from.
    if (!states.empty()) states[0].Location.Pose.Position.x = static_cast<float>(i);
    AppendStates(devices, states);
  }
  // Times 1.0 to 3.0 select samples 2, 3, 4, 5 and 6, which is five frames. Frames 3 and 6 are
  // empty.
  const TimeRange range{1.0, 3.0};  // samples 2 to 6
  const std::vector<SampleTiming> cutTiming = TrimTiming(samples, timing, range);
  const DeviceTrack cut = TrimDevices(samples, devices, range);
  ASSERT_EQ(cutTiming.size(), 5u);
  // Timing is cut by sample index, not rebased: the first kept row is sample 2, so its runtime
  // time is 100 + 2.
  EXPECT_EQ(cutTiming.front().RuntimeTime, 102.0);
  ASSERT_EQ(FrameCount(cut), 5u);
  EXPECT_EQ(cut.Devices.size(), 1u);
  for (std::size_t k = 0; k < 5; ++k) {
    // Cut frame k comes from source frame k + 2, the first sample inside the range.
    const std::size_t i = k + 2;
    const auto states = FrameStates(cut, k);
    ASSERT_EQ(states.size(), i % 3 != 0 ? 1u : 0u) << i;
    if (!states.empty()) {
      EXPECT_EQ(states[0].Location.Pose.Position.x, static_cast<float>(i));
    }
  }
  // A take without timing or devices gives none.
  EXPECT_TRUE(TrimTiming(samples, {}, range).empty());
  // An empty device track stays empty rather than gaining empty frames for each kept sample.
  EXPECT_EQ(FrameCount(TrimDevices(samples, DeviceTrack{}, range)), 0u);
}

// Markers at exactly 1.0 and 4.0 are kept for the range 1..4. Their times are rebased to 0 and 3.
// A range starting at 0 returns the list unchanged.
TEST(TakeTrim, KeepsTheMarkersInsideTheRangeWithTimesFromItsStart) {
  const std::vector<TakeMarker> markers = {
      {0.0, "first"}, {1.0, "in"}, {2.5, "middle"}, {4.0, "out"}, {5.0, "last"}};
  const struct {
    TimeRange Range;
    std::vector<TakeMarker> Kept;
  } cases[] = {
      {{1.0, 4.0}, {{0.0, "in"}, {1.5, "middle"}, {3.0, "out"}}},
      {{1.5, 3.0}, {{1.0, "middle"}}},
      {{0.0, 5.0}, markers},
      {{3.0, 3.5}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimMarkers(markers, c.Range), c.Kept) << c.Range.From << ".." << c.Range.To;
  }
}

// CheckTrimRange checks the range against a take that runs from 0 to 5 s. An empty Error means the
// range is accepted, including when both ends are missing. For {1, 6} only the bad --to end is
// reported. Numbers print without trailing zeros, so 3.0 appears as "3".
TEST(TakeTrim, SaysWhichEndOfARangeIsWrong) {
  const std::optional<double> none;
  const struct {
    std::optional<double> From, To;
    const char* Error;
  } cases[] = {
      {1.0, 2.0, ""},
      {0.0, 5.0, ""},
      {none, none, ""},
      {3.0, 2.0, "--from 3 is after --to 2"},
      {10.0, none, "--from 10 is after the take's end (5 s)"},
      {none, 6.0, "--to 6 is after the take's end (5 s)"},
      {1.0, 6.0, "--to 6 is after the take's end (5 s)"},
      {-1.0, 2.0, "--from -1 is before the take's start (0 s)"},
      {none, -1.0, "--to -1 is before the take's start (0 s)"},
  };
  for (const auto& c : cases) {
    // A missing end prints as -99 in the failure message, a value that no row uses.
    EXPECT_EQ(CheckTrimRange(c.From, c.To, 0.0, 5.0).Error, c.Error)
        << c.From.value_or(-99) << ".." << c.To.value_or(-99);
  }
}

}  // namespace
}  // namespace telvane
