/*
 * Computes statistics and plot series on one worker thread that the frame loop feeds and polls
 * under a single mutex. FollowRecording hands the worker a view when the recording is replaced,
 * changes size or changes mode. The worker adds only samples past those already counted, publishes
 * a summary tagged with a generation, and builds plots once a recording stops growing. Generation
 * counts replacements, so results for an older recording are not handed out; LooksAsked and
 * LooksDone let WaitForStatistics block until a pass is made.
 */
#include "app/jobs/statistics_job.h"

#include <optional>

namespace telvane {

namespace {

// The lock is held except while samples are added or plots are built, so the frame thread never
// waits on that work.
void RunWorker(StatisticsJob* job) {
  std::unique_lock lock(job->Lock);
  RecordingView view;
  std::uint64_t generation = 0;
  bool growing = false;
  std::size_t added = 0;
  std::optional<StatisticsAccumulator> accumulator;
  while (true) {
    const auto due = [&] { return job->Stop || job->NewView || job->LooksAsked != job->LooksDone; };
    // A growing recording is re-read every kStatisticsPeriod even without a wake-up; a still one
    // waits for a new view, a look or a stop.
    if (growing) {
      job->Wake.wait_for(lock, kStatisticsPeriod, due);
    } else {
      job->Wake.wait(lock, due);
    }
    if (job->Stop) return;
    const std::uint64_t looking = job->LooksAsked;
    if (job->NewView) {
      job->NewView = false;
      // A new view of the same generation keeps the accumulator and its count, so only the new
      // tail is added.
      if (job->Generation != generation || !accumulator) {
        accumulator = StartStatistics(std::nullopt, false);
        added = 0;
      }
      view = job->View;
      job->View = {};
      generation = job->Generation;
      growing = job->Growing;
    }
    if (!accumulator) {
      // Asked to look before any recording was handed over.
      job->LooksDone = looking;
      job->Looked.notify_all();
      continue;
    }
    lock.unlock();
    if (growing) ExtendView(view);
    const std::size_t total = view.Samples.size();
    std::shared_ptr<const TakeStatistics> result;
    // For example, with 1000 counted and 1200 now, the subspan holds the last 200. An accumulator
    // with zero Samples is still summarised, so an empty recording also gets statistics.
    if (total > added || !accumulator->Samples) {
      AddSamples(*accumulator, view.Samples.subspan(added), {});
      added = total;
      result = std::make_shared<const TakeStatistics>(SummariseStatistics(*accumulator));
    }
    lock.lock();
    // A result computed for a recording that was replaced meanwhile is dropped.
    if (result && generation == job->Generation) {
      job->Latest = std::move(result);
      job->LatestGeneration = generation;
      ++job->Published;
    }
    // Plots are built only while wanted, only for a recording that has stopped growing, and once
    // per generation.
    if (!growing && job->WantPlots && job->PlotsGeneration != generation &&
        generation == job->Generation) {
      lock.unlock();
      auto plots = std::make_shared<const PlotSeries>(BuildPlotSeries(view.Samples, {}));
      lock.lock();
      if (generation == job->Generation) {
        job->LatestPlots = std::move(plots);
        job->PlotsGeneration = generation;
      }
    }
    // A recording that stopped growing keeps no view: its storage is the
    // recorder's to empty or replace.
    if (!growing) view = {};
    // The count read before the pass is used, so a look asked for during the pass waits for the
    // next one.
    job->LooksDone = looking;
    job->Looked.notify_all();
  }
}

}  // namespace

StatisticsJob::~StatisticsJob() { StopStatisticsJob(*this); }

void FollowRecording(StatisticsJob& job, const Recorder& recorder) {
  const SampleBlock* block = recorder.Samples.Block.get();
  const std::size_t size = recorder.Samples.size();
  const bool growing = recorder.Mode == RecorderMode::Recording;
  const bool modeChanged = growing != (job.FollowedMode == RecorderMode::Recording);
  // Recording always starts on an emptied recording.
  const bool replaced =
      block != job.Followed || size < job.FollowedSize || (growing && modeChanged);
  // A still recording whose size changed keeps its generation, so the worker adds only the new
  // samples.
  const bool grewWhileStill = !growing && size != job.FollowedSize;
  const bool refresh = job.RefreshPlots;
  job.RefreshPlots = false;
  if (!replaced && !grewWhileStill && !modeChanged && !refresh) return;
  job.Followed = block;
  job.FollowedSize = size;
  job.FollowedMode = recorder.Mode;
  // The worker starts on the first hand-over.
  if (!job.Worker.joinable()) job.Worker = std::thread(RunWorker, &job);
  std::lock_guard lock(job.Lock);
  job.WantPlots = job.FollowedWantPlots;
  // Only a replacement bumps Generation, which makes the worker restart its accumulator and hides
  // the previous results.
  if (replaced) ++job.Generation;
  job.View = ViewRecording(recorder);
  job.Growing = growing;
  job.NewView = true;
  job.Wake.notify_one();
}

std::shared_ptr<const TakeStatistics> TakeNewStatistics(StatisticsJob& job) {
  std::lock_guard lock(job.Lock);
  // Nothing is returned twice, nor while the latest summary belongs to an older generation.
  if (job.Published == job.Seen || job.LatestGeneration != job.Generation) return nullptr;
  job.Seen = job.Published;
  return job.Latest;
}

void WantPlotSeries(StatisticsJob& job, bool want) {
  if (want == job.FollowedWantPlots) return;
  job.FollowedWantPlots = want;
  if (!job.Worker.joinable()) return;
  std::lock_guard lock(job.Lock);
  job.WantPlots = want;
  // RefreshPlots makes the next FollowRecording call hand the recording over again.
  if (want && !job.NewView && job.PlotsGeneration != job.Generation) {
    // Hand the recording over again, now for its plots.
    job.RefreshPlots = true;
  }
}

std::shared_ptr<const PlotSeries> TakeNewPlotSeries(StatisticsJob& job) {
  std::lock_guard lock(job.Lock);
  if (job.PlotsGeneration != job.Generation || job.SeenPlots == job.PlotsGeneration) {
    return nullptr;
  }
  job.SeenPlots = job.PlotsGeneration;
  return job.LatestPlots;
}

void WaitForStatistics(StatisticsJob& job) {
  if (!job.Worker.joinable()) return;
  std::unique_lock lock(job.Lock);
  // Each caller takes a ticket and waits until the worker's pass count reaches it, or the job
  // stops.
  const std::uint64_t mine = ++job.LooksAsked;
  job.Wake.notify_one();
  job.Looked.wait(lock, [&] { return job.LooksDone >= mine || job.Stop; });
}

bool StatisticsPending(StatisticsJob& job) {
  std::lock_guard lock(job.Lock);
  return job.LatestGeneration != job.Generation;
}

void StopStatisticsJob(StatisticsJob& job) {
  if (!job.Worker.joinable()) return;
  {
    std::lock_guard lock(job.Lock);
    // Looked is notified too, so WaitForStatistics callers wake instead of waiting on a worker
    // that is leaving.
    job.Stop = true;
    job.Wake.notify_one();
    job.Looked.notify_all();
  }
  job.Worker.join();
}

}  // namespace telvane
