// The statistics worker follows the recording: figures for a still
// recording, updates while it grows, and none of an old recording once a new
// one has started.
#include "app/jobs/statistics_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace telvane {
namespace {

// Follows the recording frame by frame until the worker publishes figures,
// for at most ten seconds.
std::shared_ptr<const TakeStatistics> WaitForFigures(StatisticsJob& job, const Recorder& recorder) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    FollowRecording(job, recorder);
    if (auto stats = TakeNewStatistics(job)) return stats;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nullptr;
}

void Append(Recorder& recorder, int count) {
  for (int i = 0; i < count; ++i) {
    TrackingSample sample{};
    sample.Time = static_cast<float>(recorder.Samples.size()) * 0.01f;
    AppendSample(recorder, sample);
  }
}

TEST(StatisticsJob, FollowsAStillAGrowingAndANewRecording) {
  Recorder recorder = CreateRecorder();
  Append(recorder, 100);
  StatisticsJob job;
  auto stats = WaitForFigures(job, recorder);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->Samples, 100);
  EXPECT_FALSE(StatisticsPending(job));
  FollowRecording(job, recorder);  // nothing changed: nothing new
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(TakeNewStatistics(job), nullptr);

  // A new recording: the old figures are not the new one's.
  Clear(recorder);
  recorder.Mode = RecorderMode::Recording;
  Append(recorder, 10);
  FollowRecording(job, recorder);
  EXPECT_TRUE(StatisticsPending(job));
  stats = WaitForFigures(job, recorder);
  ASSERT_NE(stats, nullptr);
  EXPECT_GE(stats->Samples, 10);

  // While it grows the worker catches up on its own, period by period.
  Append(recorder, 50);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (stats->Samples < 60 && std::chrono::steady_clock::now() < end) {
    if (auto newer = WaitForFigures(job, recorder)) stats = newer;
  }
  EXPECT_EQ(stats->Samples, 60);

  // Stopping hands over the last samples.
  recorder.Mode = RecorderMode::Live;
  Append(recorder, 1);
  stats = WaitForFigures(job, recorder);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->Samples, 61);
  StopStatisticsJob(job);
}

}  // namespace
}  // namespace telvane
