// Reads a take that was just recorded back into memory on a thread of its
// own, so that no frame waits on the disk; the frame loop picks the samples
// up once they are read.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "capture/device_track.h"
#include "capture/recorder.h"
#include "capture/sample_timing.h"
#include "takes/take_file.h"

namespace telvane {

struct TakeReadingJob {
  std::string Path;
  // Written by the worker before Finished is set.
  Recorder Read;  // the samples, in its storage
  TakeInfo Info;
  std::vector<SampleTiming> Timing;
  DeviceTrack Devices;
  telvane::Result<TakeRead> Outcome{TakeRead{}};
  std::atomic<bool> Finished{false};
  std::thread Worker;

  TakeReadingJob() = default;
  TakeReadingJob(const TakeReadingJob&) = delete;
  TakeReadingJob& operator=(const TakeReadingJob&) = delete;
  ~TakeReadingJob() {
    if (Worker.joinable()) Worker.join();
  }
};

// Starts reading the take at path.
void StartTakeReading(TakeReadingJob& job, const std::string& path);

// Whether the worker is done; then the job's fields may be read (and moved
// from) on the caller's thread.
bool TakeReadingFinished(TakeReadingJob& job);

}  // namespace telvane
