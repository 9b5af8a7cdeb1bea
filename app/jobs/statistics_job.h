// The tracking figures of the recording, gathered on a worker thread so that
// no frame pays for them. The frame loop hands the worker a view of the
// recording whenever the recording changes; while it grows, the worker
// extends its view and adds what is new every kStatisticsPeriod.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "capture/recorder.h"
#include "capture/sample_storage.h"
#include "quality/plot_series.h"
#include "quality/take_statistics.h"

namespace telvane {

inline constexpr std::chrono::milliseconds kStatisticsPeriod{500};

struct StatisticsJob {
  // Shared with the worker under Lock.
  std::mutex Lock;
  std::condition_variable Wake;
  bool Stop = false;
  bool NewView = false;
  RecordingView View;                            // the recording to follow
  bool Growing = false;                          // being recorded: look again every period
  std::uint64_t Generation = 0;                  // counts the views handed over
  std::shared_ptr<const TakeStatistics> Latest;  // figures of Generation, or null
  std::uint64_t LatestGeneration = 0;
  std::uint64_t Published = 0;  // counts the results published
  // The plots' series of a recording that no longer grows, when WantPlots.
  bool WantPlots = false;
  std::shared_ptr<const PlotSeries> LatestPlots;
  std::uint64_t PlotsGeneration = 0;
  // Looks asked for by WaitForStatistics, and the last of them the worker
  // finished (it tells of each on Looked).
  std::uint64_t LooksAsked = 0;
  std::uint64_t LooksDone = 0;
  std::condition_variable Looked;

  // The frame loop's own: what it handed over last.
  const SampleBlock* Followed = nullptr;
  std::size_t FollowedSize = 0;
  RecorderMode FollowedMode = RecorderMode::Live;
  std::uint64_t Seen = 0;  // the last result taken
  std::uint64_t SeenPlots = 0;
  bool FollowedWantPlots = false;
  bool RefreshPlots = false;  // hand the same recording over again

  std::thread Worker;

  StatisticsJob() = default;
  StatisticsJob(const StatisticsJob&) = delete;
  StatisticsJob& operator=(const StatisticsJob&) = delete;
  ~StatisticsJob();
};

// Once per frame: hands the worker a new view when the recording was
// replaced, emptied or began or ended growing (a few pointer comparisons
// otherwise), starting the worker on first use.
void FollowRecording(StatisticsJob& job, const Recorder& recorder);

// The newest figures of the current recording when they are newer than the
// last taken; null otherwise.
std::shared_ptr<const TakeStatistics> TakeNewStatistics(StatisticsJob& job);

// Asks for the plots' series of recordings that no longer grow (from the
// next one the worker looks at on), or stops asking.
void WantPlotSeries(StatisticsJob& job, bool want);

// The plots' series of the current recording once it is new; null otherwise.
std::shared_ptr<const PlotSeries> TakeNewPlotSeries(StatisticsJob& job);

// Has the worker look at the recording at once, whether or not it grows,
// and waits until it has published what it found. Returns at once when no
// recording was ever handed over.
void WaitForStatistics(StatisticsJob& job);

// Whether the current recording has no figures yet.
bool StatisticsPending(StatisticsJob& job);

// Stops the worker and waits for it.
void StopStatisticsJob(StatisticsJob& job);

}  // namespace telvane
