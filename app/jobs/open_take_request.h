// Opening a take file for Playback, from "Open" or --open.
#pragma once

#include <string>
#include <vector>

#include "app/jobs/take_reading_job.h"
#include "capture/device_track.h"
#include "capture/recorder.h"
#include "capture/sample_timing.h"
#include "panels/playback_window.h"
#include "text/result.h"

namespace telvane {

// A take's name made fit to propose as an export's file name: no folder
// separators or control characters.
std::string FileNameOf(const std::string& name);

// What an opened take holds besides its samples.
struct TakeExtras {
  std::vector<SampleTiming> Timing;  // one per sample, or none
  DeviceTrack Devices;               // one frame per sample, or none
};

// Opens the take at path into the recorder (mode Live, clock 0); its stored
// headset becomes the recording's, its name (or its file's) the one exports
// propose. The outcome goes to window.OpenLine:
// "Opened <path>" or why not; on failure nothing else changes and the
// failure says why.
// The take's timing and devices go to opened when given.
Result<> OpenTakeForPlayback(const std::string& path, Recorder& recorder, float& playbackTime,
                             PlaybackWindowState& window, TakeExtras* opened = nullptr);

// Makes the take just recorded, read back by job, the recording in memory
// for playback: its samples, timing and devices. The transport's mode, the
// clock, the markers and the window's lines stay; a take that could not be
// read says why in window.OpenLine.
Result<> AdoptRecordedTake(TakeReadingJob& job, Recorder& recorder, PlaybackWindowState& window,
                           TakeExtras* opened = nullptr);

// Serves the Playback window's request to open a chosen take, if there is
// one; true when a take was opened.
bool ServeOpenRequest(Recorder& recorder, float& playbackTime, PlaybackWindowState& window,
                      TakeExtras* opened = nullptr);

}  // namespace telvane
