/*
 * Tests how capture points are placed on a fixed-rate grid, and how late wakes are marked. Point k
 * of a grid lies k/rate seconds after its origin, and it is given in three forms: seconds, runtime
 * time and monotonic nanoseconds. PointsDue returns the points from Next on whose nanosecond time
 * has come. The fixture aligns the virtual runtime clock with the monotonic clock through
 * RuntimeOffset, so RestartGrid maps kOrigin to runtime 40 s. Wake then runs TakeDuePoints at a
 * chosen monotonic time and collects what it hands out, so the flags and poses of each point can
 * be checked. Capture rate parsing and display text are tested last.
 */
#include "capture/capture_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "capture/capture_rate.h"
#include "runtime/virtual/virtual_headset.h"
#include "tests/support/virtual_session.h"

namespace telvane {

namespace {

// Point 0 of every grid here, 5 s on the monotonic clock in nanoseconds.
constexpr int64_t kOrigin = 5'000'000'000;  // monotonic nanoseconds of point 0

// One callback result of TakeDuePoints, kept in the order it was delivered.
struct Taken {
  TrackingSample Sample;
  SampleTiming Timing;
};

// The virtual headset with its clock held at 40 s: its model answers for any
// time asked, so every point's pose can be checked against its own time.
class CaptureGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the clock held at 40 s, each pose query is answered by the model at the time asked, not
    // at the clock's time.
    session_ = OpenVirtualSession(VirtualHeadsetScenario{}, 40.0);
    ASSERT_NE(session_, nullptr);
    // Runtime 40 s is monotonic kOrigin.
    capture_.RuntimeOffset = 40.0 - static_cast<double>(kOrigin) / 1e9;
  }
  void TearDown() override { CloseVirtualSession(session_); }

  // Runs one wake at monotonic time now and returns every point taken in it. capture_ carries Next
  // and the last sample from one wake to the next, so the order of calls matters.
  std::vector<Taken> Wake(int64_t now) {
    std::vector<Taken> taken;
    TakeDuePoints(capture_, session_, now, [&](const TrackingSample& s, const SampleTiming& t) {
      taken.push_back({s, t});
    });
    return taken;
  }

  ovrSession session_ = nullptr;
  GridCapture capture_;
};

}  // namespace

TEST(CaptureGrid, PointsLieExactlyOnTheGridForEveryRate) {
  for (double rate : kCaptureRateChoices) {
    // kEveryFrame has no grid to check.
    if (rate == kEveryFrame) continue;
    SCOPED_TRACE(rate);
    CaptureGrid grid;
    grid.Rate = rate;
    grid.OriginNanoseconds = kOrigin;
    grid.RuntimeOrigin = 100.0;
    // 3,600,000 points is an hour at 1000 Hz. The exact equalities require each point to be
    // computed from k directly, not by adding intervals, which would drift over that many steps.
    for (int64_t k : {int64_t{0}, int64_t{1}, int64_t{7}, int64_t{3600} * 1000}) {
      EXPECT_EQ(GridPointSeconds(grid, k), static_cast<double>(k) / rate);
      EXPECT_EQ(GridPointRuntimeTime(grid, k), 100.0 + static_cast<double>(k) / rate);
      EXPECT_EQ(GridPointNanoseconds(grid, k),
                kOrigin + std::llround(static_cast<double>(k) * 1e9 / rate));
    }
    // The points due are those whose time has come, not one nanosecond early.
    grid.Next = 3;
    const int64_t third = GridPointNanoseconds(grid, 3);
    // One nanosecond before point 3 nothing is due, so Last falls below First.
    EXPECT_LT(PointsDue(grid, third - 1).Last, 3);
    EXPECT_EQ(PointsDue(grid, third).First, 3);
    EXPECT_EQ(PointsDue(grid, third).Last, 3);
    // Just before point 9, the due range ends at point 8.
    EXPECT_EQ(PointsDue(grid, GridPointNanoseconds(grid, 9) - 1).Last, 8);
  }
}

TEST_F(CaptureGridTest, EachPointDescribesItsOwnRuntimeTime) {
  // RuntimeOrigin = kOrigin/1e9 + (40 - kOrigin/1e9), which is 40 only up to rounding, hence
  // DOUBLE_EQ.
  RestartGrid(capture_, 250.0, kOrigin);
  EXPECT_DOUBLE_EQ(capture_.Grid.RuntimeOrigin, 40.0);
  std::vector<Taken> taken;
  for (int64_t k = 0; k < 5; ++k) {
    // On time: a little after each point.
    for (const Taken& t : Wake(GridPointNanoseconds(capture_.Grid, k) + 20'000)) taken.push_back(t);
  }
  ASSERT_EQ(taken.size(), 5u);
  for (std::size_t k = 0; k < taken.size(); ++k) {
    const double runtime = capture_.Grid.RuntimeOrigin + static_cast<double>(k) / 250.0;
    // Sample.Time counts from the grid origin in single precision, while RuntimeTime adds the
    // runtime origin in double.
    EXPECT_EQ(taken[k].Sample.Time, static_cast<float>(static_cast<double>(k) / 250.0));
    EXPECT_EQ(taken[k].Timing.RuntimeTime, runtime);
    EXPECT_EQ(taken[k].Sample.TrackingState.HeadPose.TimeInSeconds, runtime);
    EXPECT_EQ(taken[k].Timing.Flags, 0u);
    EXPECT_FLOAT_EQ(taken[k].Timing.LateSeconds, 20e-6f);
  }
}

TEST_F(CaptureGridTest, ALateWakeFillsTheMissedPointsAndTooOldOnesAreGaps) {
  RestartGrid(capture_, 100.0, kOrigin);
  // Waking exactly at kOrigin takes point 0 and nothing more.
  ASSERT_EQ(Wake(kOrigin).size(), 1u);  // point 0

  struct Case {
    const char* Name;
    double WakeAfterPoint;  // seconds after the newest point due
    int64_t NewestPoint;
    std::vector<uint32_t> Flags;  // from the first point due on
  };
  // The cases run in order on one capture, each starting at the Next the previous one left. At 100
  // Hz the interval is 10 ms. Waking 8 ms after point 2 is late but still inside its interval.
  // Waking 1 ms after point 5 takes points 3, 4 and 5, and the two whose interval has passed are
  // filled and late.
  const Case cases[] = {
      {"on time", 0.001, 1, {0}},
      {"late within its interval", 0.008, 2, {kSampleLate}},
      {"three intervals late",
       0.001,
       5,
       {kSampleFilled | kSampleLate, kSampleFilled | kSampleLate, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const int64_t first = capture_.Grid.Next;
    const int64_t now =
        GridPointNanoseconds(capture_.Grid, c.NewestPoint) + std::llround(c.WakeAfterPoint * 1e9);
    const std::vector<Taken> taken = Wake(now);
    ASSERT_EQ(taken.size(), c.Flags.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
      const int64_t k = first + static_cast<int64_t>(i);
      EXPECT_EQ(taken[i].Timing.Flags, c.Flags[i]) << k;
      // Filled points still carry the poses of their own time.
      EXPECT_EQ(taken[i].Sample.TrackingState.HeadPose.TimeInSeconds,
                GridPointRuntimeTime(capture_.Grid, k));
      EXPECT_EQ(taken[i].Sample.Time, static_cast<float>(GridPointSeconds(capture_.Grid, k)));
    }
    // Next always moves one past the newest point taken.
    EXPECT_EQ(capture_.Grid.Next, c.NewestPoint + 1);
  }

  // A stall of 1.5 s: the points more than a second old are gaps (the sample
  // before them repeated with their time), the rest are filled.
  const TrackingSample before = capture_.Last;
  const int64_t first = capture_.Grid.Next;
  // Waking 1.5 s after point first makes points first through first+150 due, 151 in all, aged 1.50
  // s down to 0 s in 10 ms steps. Ages above 1 s (i = 0..49) give 50 gaps, i = 50..149 give 100
  // filled points, and the newest is on time.
  const std::vector<Taken> taken = Wake(GridPointNanoseconds(capture_.Grid, first) + 1'500'000'000);
  ASSERT_EQ(taken.size(), 151u);
  TimingCounts counts;
  for (const Taken& t : taken) CountTiming(t.Timing, counts);
  EXPECT_EQ(counts.Gap, 50u);
  EXPECT_EQ(counts.Filled, 100u);
  EXPECT_EQ(counts.OnTime, 1u);
  EXPECT_EQ(GapReasonOf(taken[0].Timing.Flags), GapReason::TooLate);
  EXPECT_STREQ(GapReasonText(GapReasonOf(taken[0].Timing.Flags)), "too late to locate");
  // A gap repeats the pose of capture_.Last but keeps its own grid Time.
  EXPECT_EQ(taken[0].Sample.TrackingState.HeadPose.TimeInSeconds,
            before.TrackingState.HeadPose.TimeInSeconds);
  EXPECT_EQ(taken[0].Sample.Time, static_cast<float>(GridPointSeconds(capture_.Grid, first)));
  // Point 50 is exactly 1.0 s old. A point of exactly a second is filled, not a gap.
  EXPECT_EQ(taken[50].Timing.Flags, kSampleFilled | kSampleLate);
}

// Accepted rates are finite, above zero and at most 1000, and the whole text must be a number. A
// unit suffix, nan, inf or an empty string yields nullopt.
TEST(CaptureRate, ParsesOnlyRatesAboveZeroUpToTheMaximum) {
  struct Case {
    const char* Text;
    std::optional<double> Rate;
  };
  const Case cases[] = {
      {"90", 90.0},          {"1000", 1000.0},         {"72.5", 72.5},         {"0", std::nullopt},
      {"-60", std::nullopt}, {"1000.5", std::nullopt}, {"abc", std::nullopt},  {"", std::nullopt},
      {"nan", std::nullopt}, {"inf", std::nullopt},    {"90Hz", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCaptureRate(c.Text), c.Rate) << c.Text;
  EXPECT_EQ(DefaultCaptureRate(90.0f), 90.0);
  // A zero or NaN input falls back to kFallbackCaptureRate instead of giving a rate.
  EXPECT_EQ(DefaultCaptureRate(0.0f), kFallbackCaptureRate);
  EXPECT_EQ(DefaultCaptureRate(NAN), kFallbackCaptureRate);
  EXPECT_EQ(CaptureRateText(kEveryFrame), "Every frame");
  EXPECT_EQ(CaptureRateText(250.0), "250 Hz");
}

}  // namespace telvane
