/*
 * Serves the Playback window's export requests once per frame. While a save dialog is open, it
 * only polls that dialog. Otherwise it takes the window's pending request and exports at once when
 * a path is given, or starts a dialog whose answer triggers the export on a later frame. Exports
 * run on the calling thread from the recorder's samples as they stand.
 */
#include "app/export_requests.h"

#include <ctime>
#include <span>
#include <utility>

#include "export/collada_export.h"
#include "export/csv_export.h"
#include "export/gltf_export.h"

namespace telvane {

void RunExport(ExportKind kind, const std::string& path, const Recorder& recorder,
               ovrSession session, PlaybackWindowState& window) {
  ExportResult result;
  std::string dropped;
  // A kind outside CSV, DAE and glTF returns without changing the window.
  if (kind == ExportKind::Csv) {
    result = ExportCsv(recorder, path);
  } else if (kind == ExportKind::Dae) {
    result = ExportCollada(std::span(recorder.Samples.data(), recorder.Samples.size()),
                           ovr_GetHmdDesc(session), path, std::time(nullptr));
  } else if (kind == ExportKind::Gltf) {
    const GltfExportResult gltf = ExportGltf(
        std::span(recorder.Samples.data(), recorder.Samples.size()), ovr_GetHmdDesc(session), path);
    result = gltf;
    // Three dropped keys append " (3 keys dropped)", shown only when the export succeeds.
    dropped = " (" + std::to_string(gltf.DroppedKeys) + " keys dropped)";
  } else {
    return;
  }
  window.ExportLine = result.Ok ? "Exported " + std::to_string(recorder.Samples.size()) +
                                      " samples to " + path + dropped
                                : "Export failed: " + path + ": " + result.Reason;
  window.ScrollToEnd = true;
}

void ServeExportRequests(ExportRequests& requests, PlaybackWindowState& window,
                         const Recorder& recorder, ovrSession session, const DialogOwner& owner) {
  // While a dialog is open, a new window.Request is left untouched until the dialog ends.
  if (requests.DialogFor != ExportKind::None) {
    const SaveDialogResult answer = PollSaveDialog(requests.Dialog);
    if (answer.Status == SaveDialogStatus::Running) return;
    // A cancelled or failed dialog just ends the choosing state, and no export runs.
    const ExportKind kind = std::exchange(requests.DialogFor, ExportKind::None);
    window.ChoosingDestination = false;
    if (answer.Status == SaveDialogStatus::Chosen) {
      RunExport(kind, answer.Path, recorder, session, window);
    }
    return;
  }

  // The request is taken and cleared, so each request is served once.
  const ExportRequest request = std::exchange(window.Request, ExportRequest{});
  if (request.Kind == ExportKind::None) return;
  if (!request.Path.empty()) {
    RunExport(request.Kind, request.Path, recorder, session, window);
    return;
  }
  // Any kind other than Csv and Dae is treated as glTF.
  const SaveFilter filter = request.Kind == ExportKind::Csv   ? SaveFilter::Csv
                            : request.Kind == ExportKind::Dae ? SaveFilter::Dae
                                                              : SaveFilter::Gltf;
  const std::string searchPath =
      requests.DialogSearchPath ? *requests.DialogSearchPath : ProgramSearchPath();
  // Unavailable opens the window's own prompt instead. Chosen and Cancelled drop the request.
  switch (StartSaveDialog(filter, owner, searchPath, requests.Dialog)) {
    case SaveDialogStatus::Running:
      requests.DialogFor = request.Kind;
      window.ChoosingDestination = true;
      break;
    case SaveDialogStatus::Unavailable:
      window.PromptFor = request.Kind;
      window.ScrollToEnd = true;
      break;
    case SaveDialogStatus::Chosen:
    case SaveDialogStatus::Cancelled:
      break;
  }
}

void EndExportRequests(ExportRequests& requests) {
  EndProcess(requests.Dialog);
  requests.DialogFor = ExportKind::None;
}

}  // namespace telvane
