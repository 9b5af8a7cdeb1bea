// The plots' series: values per sample, the min/max pyramid against a plain
// scan, and the live series that keeps only its last seconds.
#include "quality/plot_series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace telvane {
namespace {

constexpr uint32_t kBothTracked = ovrStatus_OrientationTracked | ovrStatus_PositionTracked;

ValueRange Scan(const std::vector<float>& values, std::size_t first, std::size_t last) {
  ValueRange range{INFINITY, -INFINITY};
  for (std::size_t i = first; i < last && i < values.size(); ++i) {
    if (values[i] < range.Min) range.Min = values[i];
    if (values[i] > range.Max) range.Max = values[i];
  }
  return range;
}

TEST(PlotSeries, PyramidRangesEqualAPlainScan) {
  PlotValues values;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-5.0f, 5.0f);
  for (int i = 0; i < 1237; ++i) {
    values.Values.push_back(i % 97 == 0 ? NAN : value(random));
  }
  BuildPyramid(values);
  const std::pair<std::size_t, std::size_t> ranges[] = {
      {0, 1237},  {0, 1},      {5, 5},       {0, 16},      {16, 32}, {15, 33}, {1, 1236},
      {100, 900}, {512, 1024}, {1200, 1237}, {1236, 2000}, {97, 98}, {31, 64}};
  for (const auto& [first, last] : ranges) {
    const ValueRange want = Scan(values.Values, first, last);
    const ValueRange got = RangeOf(values, first, last);
    EXPECT_EQ(got.Min, want.Min) << first << ".." << last;
    EXPECT_EQ(got.Max, want.Max) << first << ".." << last;
  }
  for (int trial = 0; trial < 2000; ++trial) {
    std::size_t a = random() % 1238, b = random() % 1238;
    if (a > b) std::swap(a, b);
    const ValueRange want = Scan(values.Values, a, b);
    const ValueRange got = RangeOf(values, a, b);
    ASSERT_EQ(got.Min, want.Min) << a << ".." << b;
    ASSERT_EQ(got.Max, want.Max) << a << ".." << b;
  }
}

// Ten samples 0.1 s apart: the head moves 0.1 m along x per sample (1 m/s)
// turning 0.1 rad about y per sample (1 rad/s), and loses its position at
// sample 4. The right hand is never tracked; no sensor is present.
std::vector<TrackingSample> MovingHead() {
  std::vector<TrackingSample> samples(10);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    TrackingSample& s = samples[i];
    s.Time = 0.1f * static_cast<float>(i);
    const float angle = 0.1f * static_cast<float>(i);
    s.TrackingState.HeadPose.ThePose.Orientation = {0.0f, std::sin(angle / 2), 0.0f,
                                                    std::cos(angle / 2)};
    s.TrackingState.HeadPose.ThePose.Position = {0.1f * static_cast<float>(i), 1.6f, 0.0f};
    s.TrackingState.StatusFlags = i == 4 ? ovrStatus_OrientationTracked : kBothTracked;
    s.TrackingState.HandStatusFlags[0] = kBothTracked;
  }
  return samples;
}

TEST(PlotSeries, ValuesOfEverySample) {
  const PlotSeries series = BuildPlotSeries(MovingHead(), {});
  ASSERT_EQ(series.Times.size(), 10u);
  EXPECT_TRUE(std::isnan(series.Interval.Values[0]));
  EXPECT_NEAR(series.Interval.Values[5], 0.1f, 1e-6f);
  const DeviceSeries& head = series.Devices[0];
  ASSERT_TRUE(head.Present);
  const auto channel = [&](PlotChannel c) {
    return head.Channels[static_cast<std::size_t>(c)].Values;
  };
  EXPECT_NEAR(channel(PlotChannel::PositionX)[3], 0.3f, 1e-6f);
  EXPECT_NEAR(channel(PlotChannel::PositionY)[3], 1.6f, 1e-6f);
  EXPECT_TRUE(std::isnan(channel(PlotChannel::PositionX)[4]));  // not tracked
  EXPECT_NEAR(channel(PlotChannel::Yaw)[3], 0.3f, 1e-5f);
  EXPECT_NEAR(channel(PlotChannel::Yaw)[4], 0.4f, 1e-5f);         // orientation still tracked
  EXPECT_TRUE(std::isnan(channel(PlotChannel::LinearSpeed)[0]));  // no sample before
  EXPECT_NEAR(channel(PlotChannel::LinearSpeed)[3], 1.0f, 1e-4f);
  EXPECT_TRUE(std::isnan(channel(PlotChannel::LinearSpeed)[5]));  // none from a lost one
  EXPECT_NEAR(channel(PlotChannel::AngularSpeed)[5], 1.0f, 1e-3f);
  const std::vector<float> lost = channel(PlotChannel::Lost);
  EXPECT_EQ(lost, (std::vector<float>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(series.Devices[1].Present);  // hands are always present
  EXPECT_EQ(series.Devices[2].Channels[8].Values, std::vector<float>(10, 1.0f));
  EXPECT_FALSE(series.Devices[3].Present);  // no sensor
  EXPECT_TRUE(series.Devices[3].Channels[0].Values.empty());
}

TEST(PlotSeries, LiveSeriesKeepsItsLastSeconds) {
  PlotSeries live;
  const std::vector<TrackingSample> samples = MovingHead();
  for (int i = 0; i < 1000; ++i) {
    const double time = 0.01 * i;
    AppendPlotSample(live, samples[static_cast<std::size_t>(i) % samples.size()], time, time - 2.0);
    ASSERT_EQ(live.Times.size(), live.Interval.Values.size());
    ASSERT_EQ(live.Times.size(), live.Devices[0].Channels[0].Values.size());
  }
  EXPECT_LE(live.Times.front(), 9.99 - 2.0);  // at least the last two seconds
  EXPECT_LE(live.Times.size(), 401u);         // dropped in bulk: at most twice that
  EXPECT_DOUBLE_EQ(live.Times.back(), 9.99);
  EXPECT_NEAR(live.Interval.Values.back(), 0.01f, 1e-6f);
}

}  // namespace
}  // namespace telvane
