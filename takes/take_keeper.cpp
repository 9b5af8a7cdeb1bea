/*
 * Follows, on the frame loop's side, the takes the capture thread starts. TakeSinks builds the
 * sink source whose callback starts a writer for each recording and queues it in the shared
 * handoff under its mutex. KeepTake drains that queue, makes the newest take Current, forwards
 * changed markers, updates the status line and moves ended takes into Finishing until their
 * writers are done. FinishAllTakes does the same at shutdown but waits for every writer.
 */
#include "takes/take_keeper.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "runtime/ovr_api.h"
#include "takes/take_database.h"

namespace telvane {

namespace {

// Only NotKept and Saved set the line; any other state leaves the line as it was.
void UpdateStatusLine(TakeKeeper& keeper, const TakeWriter& writer) {
  const TakeWriterStatus status = TakeStatus(writer);
  if (status.State == TakeWriterState::NotKept) {
    keeper.StatusLine = NotKeptLine(status.Reason);
  } else if (status.State == TakeWriterState::Saved) {
    keeper.StatusLine = "Saved as " + Printable(status.Path);
  }
}

// Moving the take into Finishing keeps its writer alive until it is done; resetting Current leaves
// it without a Writer, which the other functions read as no take being recorded.
void EndCurrentTake(TakeKeeper& keeper) {
  if (!keeper.Current.Writer) return;
  // The capture side has finished it already, unless the program ends.
  FinishTake(*keeper.Current.Writer);
  keeper.Finishing.push_back(std::move(keeper.Current));
  keeper.Current = {};
}

// Needs Current.Writer set. The writer is handed a new list only when the markers differ from the
// last ones sent.
void SendChangedMarkers(TakeKeeper& keeper, std::span<const TakeMarker> markers) {
  if (std::ranges::equal(markers, keeper.SentMarkers)) return;
  keeper.SentMarkers.assign(markers.begin(), markers.end());
  SetTakeMarkers(*keeper.Current.Writer, keeper.SentMarkers);
}

// The takes the capture thread started since the last frame: the newest is
// the one being recorded.
void TakeStartedTakes(TakeKeeper& keeper) {
  std::vector<KeptTake> started;
  {
    // Swapping under the lock holds it only for the exchange, not for the writer calls that
    // follow.
    std::lock_guard lock(keeper.Handoff->Lock);
    started.swap(keeper.Handoff->Started);
  }
  // Several takes may have started since the last frame: each earlier one is ended in turn, so
  // only the last stays Current, with its per-take state reset.
  for (KeptTake& take : started) {
    EndCurrentTake(keeper);
    keeper.Current = std::move(take);
    keeper.Newest = keeper.Current.Number;
    keeper.Headset = keeper.Current.Headset;
    keeper.SentMarkers.clear();
    keeper.StatusLine.clear();
    keeper.Completed.clear();
  }
}

}  // namespace

std::string NotKeptLine(const std::string& reason) {
  return "This take is no longer being kept on disk: " + Printable(reason);
}

std::shared_ptr<const RecordingSinkSource> TakeSinks(TakeKeeper& keeper) {
  // An empty folder drops the cached source, so the next non-empty folder builds a new one.
  if (keeper.Folder.empty()) {
    keeper.Sinks.reset();
    keeper.SinksFolder.clear();
    return nullptr;
  }
  if (keeper.Sinks && keeper.SinksFolder == keeper.Folder) return keeper.Sinks;
  keeper.SinksFolder = keeper.Folder;
  // The callback runs on the capture thread, so it captures copies of the folder, description and
  // handoff rather than the keeper.
  const std::string folder = keeper.Folder;
  const TakeInfo describe = keeper.Describe;
  const std::shared_ptr<TakeHandoff> handoff = keeper.Handoff;
  keeper.Sinks = std::make_shared<const RecordingSinkSource>(
      [folder, describe, handoff](const RecordingStart& start) {
        TakeInfo info = describe;
        info.HmdDesc = start.Headset;
        info.CaptureRate = start.Rate;
        info.ClockOrigin = start.ClockOrigin;
        // The writer is shared by the sink and the keeper's KeptTake; the deleter finishes it and
        // joins its thread once both let go.
        std::shared_ptr<TakeWriter> writer(
            StartTakeWriter({folder, {}}, info, std::chrono::system_clock::now()).release(),
            TakeWriterDeleter{});
        {
          std::lock_guard lock(handoff->Lock);
          handoff->Started.push_back({start.Number, writer, start.Headset});
        }
        RecordingSink sink;
        sink.Append = [writer](const TrackingSample& sample, const SampleTiming& timing,
                               const DeviceTrack& devices) {
          // The sample's device states are taken from the last frame in devices.
          AppendToTake(*writer, sample, timing, devices, FrameCount(devices) - 1);
        };
        sink.Finish = [writer] { FinishTake(*writer); };
        sink.Failed = [writer] { return TakeStatus(*writer).State == TakeWriterState::NotKept; };
        return sink;
      });
  return keeper.Sinks;
}

void KeepTake(TakeKeeper& keeper, uint64_t publishedNumber, bool appending,
              std::span<const TakeMarker> markers) {
  TakeStartedTakes(keeper);
  if (keeper.Current.Writer) {
    SendChangedMarkers(keeper, markers);
    UpdateStatusLine(keeper, *keeper.Current.Writer);
    // The capture side has handed over the take's last sample.
    const bool ended = publishedNumber > keeper.Current.Number ||
                       (publishedNumber == keeper.Current.Number && !appending);
    if (ended) EndCurrentTake(keeper);
  }

  // Completed takes report their result (the last one to end wins the line)
  // and are let go.
  for (KeptTake& take : keeper.Finishing) {
    // Writers still working stay for a later frame.
    if (!TakeWriterDone(*take.Writer)) continue;
    // While a take is being recorded, its own status line is left standing.
    if (!keeper.Current.Writer) UpdateStatusLine(keeper, *take.Writer);
    // Only the newest take sets Completed, so an older take finishing late does not report its
    // file.
    if (take.Number == keeper.Newest) keeper.Completed = TakeStatus(*take.Writer).Path;
    take.Writer.reset();
  }
  // Drops the entries whose writers were let go above.
  std::erase_if(keeper.Finishing, [](const KeptTake& take) { return !take.Writer; });
}

bool TakeNotKept(const TakeKeeper& keeper) {
  return keeper.Current.Writer &&
         TakeStatus(*keeper.Current.Writer).State == TakeWriterState::NotKept;
}

// Takes started but not yet seen are picked up first so they are finished too; waiting joins each
// writer's thread before Finishing is emptied.
void FinishAllTakes(TakeKeeper& keeper) {
  TakeStartedTakes(keeper);
  EndCurrentTake(keeper);
  for (KeptTake& take : keeper.Finishing) {
    WaitForTake(*take.Writer);
    UpdateStatusLine(keeper, *take.Writer);
    if (take.Number == keeper.Newest) keeper.Completed = TakeStatus(*take.Writer).Path;
  }
  keeper.Finishing.clear();
}

}  // namespace telvane
