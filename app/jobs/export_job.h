// One export at a time on a worker thread, over an immutable view of the
// recording, followed and cancelled from the frame loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture/device_track.h"
#include "capture/sample_storage.h"
#include "capture/sample_timing.h"
#include "capture/take_marker.h"
#include "export/export_control.h"
#include "export/export_result.h"
#include "panels/playback_window.h"
#include "quality/take_trim.h"
#include "runtime/ovr_api.h"

namespace telvane {

struct ExportJob {
  FileRequestKind Kind = FileRequestKind::None;
  std::string Path;
  RecordingView View;  // keeps the exported samples alive and unchanged
  // When set, the samples, timing and devices are read from this take file
  // (as far as it is written) instead of View.
  std::string TakeFile;
  std::optional<TimeRange> Range;     // export only this stretch (cut on the worker)
  std::vector<TakeMarker> Markers;    // the recording's, for glTF and the markers table
  std::atomic<std::size_t> Total{0};  // the samples to write
  // The Devices CSV and glTF exports' own copies of the recording's timing
  // and devices.
  std::vector<SampleTiming> Timing;
  DeviceTrack Devices;
  ExportControl Control;
  std::atomic<bool> Finished{false};
  // Written by the worker before Finished is set; glTF's keys left out too.
  telvane::Result<Exported> Result{Exported{}};
  std::thread Worker;

  ExportJob() = default;
  ExportJob(const ExportJob&) = delete;
  ExportJob& operator=(const ExportJob&) = delete;
  // A job dropped while its worker runs is cancelled and waited for.
  ~ExportJob() {
    if (Worker.joinable()) {
      Control.Cancel = true;
      Worker.join();
    }
  }
};

// Starts writing view to path with the writer of kind. desc is the headset
// description of the session, read on the caller's thread: the worker makes
// no runtime call. exportTime stamps a COLLADA document.
// With range, the worker first cuts that stretch from the view and the
// markers, times counted from its start.
void StartExportJob(ExportJob& job, FileRequestKind kind, const std::string& path,
                    RecordingView view, const ovrHmdDesc& desc, std::time_t exportTime,
                    std::optional<TimeRange> range = std::nullopt,
                    std::vector<TakeMarker> markers = {});

// Whether the worker has ended (the job may still need FinishExportJob).
bool ExportJobFinished(const ExportJob& job);

// The share of the samples written so far, 0 to 1.
float ExportJobProgress(const ExportJob& job);

// Waits for the worker and yields its result. Call once the job has finished,
// or after CancelExportJob.
Result<Exported> FinishExportJob(ExportJob& job);

// Asks the worker to stop; it removes what it has written.
void CancelExportJob(ExportJob& job);

// The Playback window's line for a finished export: "Exported <N> samples to
// <path>" ("<N> markers" for the markers table), followed by " (<K> keys
// dropped)" when droppedKeys is given, "Export failed: <path>: <reason>", or
// none for a cancelled one.
std::string ExportOutcomeLine(const Result<Exported>& result, const std::string& path,
                              std::optional<std::uint64_t> droppedKeys = std::nullopt,
                              FileRequestKind kind = FileRequestKind::None);

}  // namespace telvane
