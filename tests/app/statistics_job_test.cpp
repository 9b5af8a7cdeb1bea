// The statistics worker follows the recording: figures for a still
// recording, updates while it grows, and none of an old recording once a new
// one has started. Each step waits until the worker has looked, never for a
// span of time.
#include "app/jobs/statistics_job.h"

#include <gtest/gtest.h>

namespace telvane {
namespace {

// Hands the recording over as a frame would and waits until the worker has
// looked at it: its figures, or null when it published nothing new.
std::shared_ptr<const TakeStatistics> FiguresAfterALook(StatisticsJob& job,
                                                        const Recorder& recorder) {
  FollowRecording(job, recorder);
  WaitForStatistics(job);
  return TakeNewStatistics(job);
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
  WaitForStatistics(job);  // no worker yet: returns at once
  auto stats = FiguresAfterALook(job, recorder);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->Samples, 100);
  EXPECT_FALSE(StatisticsPending(job));
  // Nothing changed: nothing new.
  EXPECT_EQ(FiguresAfterALook(job, recorder), nullptr);

  // A new recording: whatever is taken from now on is the new one's.
  Clear(recorder);
  recorder.Mode = RecorderMode::Recording;
  Append(recorder, 10);
  FollowRecording(job, recorder);
  const auto early = TakeNewStatistics(job);  // null unless the worker was quick
  WaitForStatistics(job);
  EXPECT_FALSE(StatisticsPending(job));
  const auto later = TakeNewStatistics(job);
  ASSERT_TRUE(early || later);
  EXPECT_FALSE(early && later);  // published once: nothing was added since
  stats = early ? early : later;
  EXPECT_EQ(stats->Samples, 10);

  // While it grows the worker extends its own view: the frame hands nothing
  // over, yet the next look counts every sample.
  Append(recorder, 50);
  stats = FiguresAfterALook(job, recorder);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->Samples, 60);

  // Stopping hands over the last samples.
  recorder.Mode = RecorderMode::Live;
  Append(recorder, 1);
  stats = FiguresAfterALook(job, recorder);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->Samples, 61);
  StopStatisticsJob(job);
}

}  // namespace
}  // namespace telvane
