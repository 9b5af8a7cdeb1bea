// Serves the Playback window's export requests: the save dialog runs beside
// the frame loop, and the export runs once a destination has arrived.
#pragma once

#include <optional>
#include <string>

#include "app/save_dialog.h"
#include "capture/recorder.h"
#include "panels/playback_window.h"
#include "runtime/ovr_api.h"

namespace telvane {

struct ExportRequests {
  OutputProcess Dialog;                         // the open save dialog, if any
  ExportKind DialogFor = ExportKind::None;      // the export it chooses for
  std::optional<std::string> DialogSearchPath;  // unset: the PATH variable
};

// Once per frame, after the Playback window: starts the save dialog for a new
// request (or opens the window's prompt where no dialog program exists),
// polls an open dialog without waiting, and exports the recording as it
// stands when a destination arrives.
void ServeExportRequests(ExportRequests& requests, PlaybackWindowState& window,
                         const Recorder& recorder, ovrSession session, const DialogOwner& owner);

// Closes an open save dialog (at the program's end).
void EndExportRequests(ExportRequests& requests);

// Writes the recording to path with the writer of kind and puts the outcome
// in window.ExportLine: "Exported <N> samples to <path>" (for glTF followed
// by " (<K> keys dropped)") or "Export failed: <path>: <reason>".
void RunExport(ExportKind kind, const std::string& path, const Recorder& recorder,
               ovrSession session, PlaybackWindowState& window);

}  // namespace telvane
