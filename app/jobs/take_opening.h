// Opening a take file for Playback, from "Open" or --open.
#pragma once

#include <string>

#include "capture/recorder.h"
#include "panels/playback_window.h"

namespace telvane {

// A take's name made fit to propose as an export's file name: no folder
// separators or control characters.
std::string FileNameOf(const std::string& name);

// Opens the take at path into the recorder (mode Live, clock 0); its stored
// headset becomes the recording's, its name (or its file's) the one exports
// propose. The outcome goes to window.OpenLine:
// "Opened <path>" or why not; on failure nothing else changes and the result
// is false.
bool OpenTake(const std::string& path, Recorder& recorder, float& playbackTime,
              PlaybackWindowState& window);

// Serves the Playback window's request to open a chosen take, if there is
// one; true when a take was opened.
bool ServeOpenRequest(Recorder& recorder, float& playbackTime, PlaybackWindowState& window);

}  // namespace telvane
