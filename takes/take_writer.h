// Keeps a take on disk while it is recorded: samples handed over on the
// frame loop are written and committed by a thread of its own at least every
// kTakeCommitInterval, so a killed program loses at most that much.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/device_track.h"
#include "capture/tracking_sample.h"
#include "takes/take_file.h"

namespace telvane {

inline constexpr std::chrono::milliseconds kTakeCommitInterval{250};
// How long one write waits for another program that holds the take's file,
// and how long the writer goes on trying (keeping the samples in memory)
// before it gives up on the file.
inline constexpr std::chrono::milliseconds kTakeBusyTimeout{3000};
inline constexpr std::chrono::seconds kTakeLockPatience{30};

enum class TakeWriterState {
  Writing,  // the take is being kept
  Saved,    // finished and complete on disk
  NotKept,  // writing failed; Reason says why (the samples stay in memory)
};

struct TakeWriterStatus {
  TakeWriterState State = TakeWriterState::Writing;
  std::string Path;     // the take's file, once created
  std::string Reason;   // set in NotKept
  int64_t Bytes = 0;    // on disk after the last commit, its log included
  int64_t Samples = 0;  // committed: what a reader of the file finds
};

// Where a take goes: a file of exactly Path, which must not exist yet, or,
// when Path is empty, a new file in Folder (created if missing) named by the
// take's start time.
struct TakeDestination {
  std::string Folder;
  std::string Path;
};

struct TakeWriter;

struct TakeWriterDeleter {
  void operator()(TakeWriter* writer) const;  // finishes the take and waits
};
using TakeWriterHandle = std::unique_ptr<TakeWriter, TakeWriterDeleter>;

// Starts the writing thread. info describes the take (its counts are kept up
// to date by the writer); start is the take's start time.
TakeWriterHandle StartTakeWriter(const TakeDestination& destination, const TakeInfo& info,
                                 std::chrono::system_clock::time_point start);

// Hands one sample and its timing to the writer; cheap enough for the
// capture thread (a copy under a lock, no disk work).
void AppendToTake(TakeWriter& writer, const TrackingSample& sample,
                  const SampleTiming& timing = {});

// The same with the sample's extra devices: frame `frame` of devices, whose
// devices table the writer copies as it grows.
void AppendToTake(TakeWriter& writer, const TrackingSample& sample, const SampleTiming& timing,
                  const DeviceTrack& devices, std::size_t frame);

// The take's markers as they now stand (dropped or renamed): the writer
// replaces the stored ones with them at its next commit.
void SetTakeMarkers(TakeWriter& writer, std::vector<TakeMarker> markers);

// No more samples: the writer commits what it has and completes the file.
void FinishTake(TakeWriter& writer);

// Whether the writing thread has ended (after FinishTake, or after a failure
// once FinishTake was called).
bool TakeWriterDone(const TakeWriter& writer);

// Waits for the writing thread to end.
void WaitForTake(TakeWriter& writer);

TakeWriterStatus TakeStatus(const TakeWriter& writer);

// The file name of a take started at start, without folder or numbering:
// "2026-12-17T04-36-22Z".
std::string TakeFileStem(std::chrono::system_clock::time_point start);

// $XDG_DATA_HOME/telvane/recordings, or ~/.local/share/telvane/recordings
// when XDG_DATA_HOME is unset, empty or relative; override wins when set.
std::string RecordingsFolder(const char* override, const char* xdgDataHome, const char* home);

}  // namespace telvane
