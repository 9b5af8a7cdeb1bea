// Where a recording's samples go as the capture thread takes them: straight
// to the take's writer, in the window as on the command line. Nothing keeps
// them in memory on the way.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "capture/device_track.h"
#include "capture/sample_timing.h"
#include "capture/tracking_sample.h"
#include "records/ovr_records.h"

namespace telvane {

// What a recording that starts tells the place its samples go.
struct RecordingStart {
  uint64_t Number = 0;                // the recording's number (CaptureRequests)
  std::optional<double> Rate;         // unset: one sample per drawn frame
  std::optional<double> ClockOrigin;  // runtime seconds of grid point 0, when known
  ovrHmdDesc Headset{};
};

// The operations of one recording's destination, called on the capture
// thread; none of them waits on the disk.
struct RecordingSink {
  // One sample with its timing; its trackers, hand joints and gaze are the
  // last frame of devices, which lists every device met so far.
  std::function<void(const TrackingSample&, const SampleTiming&, const DeviceTrack&)> Append;
  std::function<void()> Finish;  // no more samples
  // Whether the samples can no longer be kept (a full disk, a file that went
  // away): the recording then ends, every sample before kept.
  std::function<bool()> Failed;
};

// Makes the destination of a recording that starts; called on the capture
// thread.
using RecordingSinkSource = std::function<RecordingSink(const RecordingStart&)>;

}  // namespace telvane
