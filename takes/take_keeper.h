// Keeps every take of the window on disk: watches the recorder once a frame,
// starts a take writer when a recording starts, hands it the samples
// appended since the last frame and finishes it when the recording ends.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/recorder.h"
#include "takes/take_writer.h"

namespace telvane {

struct TakeKeeper {
  std::string Folder;  // where new takes go
  TakeInfo Describe;   // program and runtime texts for new takes
  TakeWriterHandle Current;
  ovrHmdDesc Headset{};                 // the headset of the latest take
  std::size_t Sent = 0;                 // samples of the recording handed to Current
  std::vector<TakeMarker> SentMarkers;  // the markers Current was last handed
  // Takes that ended and are still being completed on disk.
  std::vector<TakeWriterHandle> Finishing;
  // What the Playback window says about the last take: empty, "Saved as
  // <file>", or why the take is not kept.
  std::string StatusLine;
};

// What KeepTake hands on besides the recorder's samples.
struct TakeFeed {
  ovrHmdDesc Headset{};  // the connected headset, for a take that starts
  // The timing of the recording's samples so far, when they are known: then
  // only samples with their timing are handed on.
  std::optional<std::span<const SampleTiming>> Timing;
  // Whether the take is being recorded, when the recorder's mode does not
  // say it: samples are appended elsewhere and may still arrive after the
  // mode left Recording, or not yet after it entered it.
  std::optional<bool> Recording;
  // The recording's markers as they stand: handed on when they change.
  std::span<const TakeMarker> Markers;
  std::optional<double> CaptureRate;  // for a take that starts
  std::optional<double> ClockOrigin;
  // The extra devices of the recording's samples, when known.
  const DeviceTrack* Devices = nullptr;
};

// Called once a frame after the recorder may have changed. Keeps nothing
// while Folder is empty.
void KeepTake(TakeKeeper& keeper, const Recorder& recorder, const TakeFeed& feed);

// Finishes the current take and waits until every take is complete on disk.
void FinishAllTakes(TakeKeeper& keeper);

// The line the Playback window shows for a take that stopped being kept.
std::string NotKeptLine(const std::string& reason);

}  // namespace telvane
