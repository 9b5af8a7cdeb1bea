// Keeps every take of the window on disk: the capture thread starts a take
// writer when a recording starts and hands it each sample as it is taken
// (TakeSinks); once a frame the frame loop follows the takes (KeepTake): it
// hands on the markers, reports where a take went or why it is not kept,
// and lets go of the takes complete on disk.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "capture/recording_sink.h"
#include "capture/take_marker.h"
#include "takes/take_writer.h"

namespace telvane {

// A take the capture thread started, and the recording it keeps.
struct KeptTake {
  uint64_t Number = 0;
  std::shared_ptr<TakeWriter> Writer;
  ovrHmdDesc Headset{};
};

// The takes the capture thread started and the frame loop has not yet seen.
struct TakeHandoff {
  std::mutex Lock;
  std::vector<KeptTake> Started;
};

struct TakeKeeper {
  std::string Folder;  // where new takes go
  TakeInfo Describe;   // program and runtime texts for new takes
  std::shared_ptr<TakeHandoff> Handoff = std::make_shared<TakeHandoff>();
  // What the capture thread is given to start takes with, made for
  // SinksFolder.
  std::shared_ptr<const RecordingSinkSource> Sinks;
  std::string SinksFolder;
  KeptTake Current;                     // the take being recorded
  ovrHmdDesc Headset{};                 // the headset of the latest take
  std::vector<TakeMarker> SentMarkers;  // the markers Current was last handed
  // Takes that ended and are still being completed on disk.
  std::vector<KeptTake> Finishing;
  uint64_t Newest = 0;  // the number of the latest take started
  // The file of the latest take once it is complete on disk (saved, or cut
  // short with what was written before); empty until then and once taken.
  std::string Completed;
  // What the Playback window says about the last take: empty, "Saved as
  // <file>", or why the take is not kept.
  std::string StatusLine;
};

// The source of the capture thread's take writers for keeper's folder, made
// again when the folder changes; none while Folder is empty.
std::shared_ptr<const RecordingSinkSource> TakeSinks(TakeKeeper& keeper);

// Called once a frame with the recording the capture side published last
// (its number and whether samples still go to it) and the markers as they
// stand.
void KeepTake(TakeKeeper& keeper, uint64_t publishedNumber, bool appending,
              std::span<const TakeMarker> markers);

// Whether the take being recorded can no longer be kept.
bool TakeNotKept(const TakeKeeper& keeper);

// Finishes the current take and waits until every take is complete on disk.
void FinishAllTakes(TakeKeeper& keeper);

// The line the Playback window shows for a take that stopped being kept.
std::string NotKeptLine(const std::string& reason);

}  // namespace telvane
