// Serves the Playback window's export requests: the save dialog runs beside
// the frame loop, and the export runs on a worker thread once a destination
// has arrived.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/desktop/save_dialog.h"
#include "app/jobs/export_job.h"
#include "capture/device_track.h"
#include "capture/recorder.h"
#include "capture/sample_timing.h"
#include "capture/take_marker.h"
#include "panels/playback_window.h"
#include "quality/take_trim.h"
#include "runtime/ovr_api.h"

namespace telvane {

// What a recording holds besides its samples, for the exports that write it.
struct RecordingExtras {
  std::span<const SampleTiming> Timing;  // one per sample, or none
  const DeviceTrack* Devices = nullptr;  // one frame per sample, or none
};

// The recording on screen when an export was asked for, as it stood then:
// what the export writes if another recording is made or opened while its
// destination is chosen. The view keeps those samples.
struct ExportSubject {
  RecordingView Samples;
  std::optional<TimeRange> Range;
  std::vector<TakeMarker> Markers;
  ovrHmdDesc Headset{};
  // The timing and devices, for the exports that write them.
  std::vector<SampleTiming> Timing;
  DeviceTrack Devices;
  // The take's file while its samples are not in memory (being recorded, or
  // not yet read back): the export reads it from there.
  std::string TakeFile;
};

struct ExportRequests {
  OutputProcess Dialog;                               // the open save dialog, if any
  FileRequestKind DialogFor = FileRequestKind::None;  // the export it chooses for
  std::optional<std::string> DialogSearchPath;        // unset: the PATH variable
  std::unique_ptr<ExportJob> Job;                     // the export being written, if any
  std::string ExportFolder;   // where the last export went; the dialogs start there
  std::string TakesFolder;    // where "Open" starts
  std::string RecordingTake;  // the file of the take being recorded, never a destination
  // The recording on screen when the export waiting for its destination was
  // asked for.
  std::optional<ExportSubject> Subject;
  // The file of the recording while its samples are not in memory (being
  // recorded, or not yet read back): exports read it from there.
  std::string TakeOnDisk;
};

// Once per frame, after the Playback window: follows a running export (its
// progress, a cancel, its outcome line), polls an open save dialog without
// waiting, starts the save dialog for a new request (or opens the window's
// prompt where no dialog program exists), and starts the export once a
// destination arrives, unless that destination is a take (the export line
// says so). The export writes the recording that was on screen when it was
// asked for: as it stands once the destination is known while it is still on
// screen, as it stood then when another has replaced it.
void ServeExportRequests(ExportRequests& requests, PlaybackWindowState& window,
                         const Recorder& recorder, const ovrHmdDesc& connectedHeadset,
                         const DialogOwner& owner, const RecordingExtras& extras = {});

// Closes an open save dialog and cancels a running export, waiting for both
// (at the program's end).
void EndExportRequests(ExportRequests& requests);

}  // namespace telvane
