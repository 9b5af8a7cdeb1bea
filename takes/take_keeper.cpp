#include "takes/take_keeper.h"

#include <algorithm>

#include "runtime/ovr_api.h"
#include "takes/take_database.h"

namespace telvane {

namespace {

void UpdateStatusLine(TakeKeeper& keeper, const TakeWriter& writer) {
  const TakeWriterStatus status = TakeStatus(writer);
  if (status.State == TakeWriterState::NotKept) {
    keeper.StatusLine = NotKeptLine(status.Reason);
  } else if (status.State == TakeWriterState::Saved) {
    keeper.StatusLine = "Saved as " + Printable(status.Path);
  }
}

void EndCurrentTake(TakeKeeper& keeper) {
  if (!keeper.Current) return;
  FinishTake(*keeper.Current);
  keeper.Finishing.push_back(std::move(keeper.Current));
  keeper.Sent = 0;
}

void SendChangedMarkers(TakeKeeper& keeper, const TakeFeed& feed) {
  if (std::ranges::equal(feed.Markers, keeper.SentMarkers)) return;
  keeper.SentMarkers.assign(feed.Markers.begin(), feed.Markers.end());
  SetTakeMarkers(*keeper.Current, keeper.SentMarkers);
}

void SendNewSamples(TakeKeeper& keeper, const Recorder& recorder, const TakeFeed& feed) {
  std::size_t size = recorder.Samples.size();
  if (feed.Timing) size = std::min(size, feed.Timing->size());
  if (feed.Devices != nullptr) size = std::min(size, FrameCount(*feed.Devices));
  for (; keeper.Sent < size; ++keeper.Sent) {
    const SampleTiming timing = feed.Timing ? (*feed.Timing)[keeper.Sent] : SampleTiming{};
    if (feed.Devices != nullptr) {
      AppendToTake(*keeper.Current, recorder.Samples[keeper.Sent], timing, *feed.Devices,
                   keeper.Sent);
    } else {
      AppendToTake(*keeper.Current, recorder.Samples[keeper.Sent], timing);
    }
  }
}

}  // namespace

std::string NotKeptLine(const std::string& reason) {
  return "This take is no longer being kept on disk: " + Printable(reason);
}

void KeepTake(TakeKeeper& keeper, const Recorder& recorder, const TakeFeed& feed) {
  if (keeper.Folder.empty()) return;
  const bool recording = feed.Recording.value_or(recorder.Mode == RecorderMode::Recording);
  const std::size_t size = recorder.Samples.size();
  // The frame that ends a recording has appended its last sample before the
  // transport stopped, so that sample still goes to the take. A recording
  // that shrank is a new one (only a new recording empties it): what it
  // holds belongs to the next take.
  if (keeper.Current && size >= keeper.Sent) {
    SendNewSamples(keeper, recorder, feed);
    SendChangedMarkers(keeper, feed);
  }
  if (keeper.Current && (!recording || size < keeper.Sent)) EndCurrentTake(keeper);

  if (recording && !keeper.Current) {
    TakeInfo info = keeper.Describe;
    info.HmdDesc = feed.Headset;
    info.CaptureRate = feed.CaptureRate;
    info.ClockOrigin = feed.ClockOrigin;
    keeper.Headset = info.HmdDesc;
    keeper.Current = StartTakeWriter({keeper.Folder, {}}, info, std::chrono::system_clock::now());
    keeper.Sent = 0;
    keeper.SentMarkers.clear();
    keeper.StatusLine.clear();
  }
  if (keeper.Current) {
    SendNewSamples(keeper, recorder, feed);
    UpdateStatusLine(keeper, *keeper.Current);
  }

  // Completed takes report their result (the last one to end wins the line)
  // and are let go.
  for (auto& writer : keeper.Finishing) {
    if (!TakeWriterDone(*writer)) continue;
    if (!keeper.Current) UpdateStatusLine(keeper, *writer);
    writer.reset();
  }
  std::erase_if(keeper.Finishing, [](const TakeWriterHandle& w) { return !w; });
}

void FinishAllTakes(TakeKeeper& keeper) {
  EndCurrentTake(keeper);
  for (auto& writer : keeper.Finishing) {
    WaitForTake(*writer);
    UpdateStatusLine(keeper, *writer);
  }
  keeper.Finishing.clear();
}

}  // namespace telvane
