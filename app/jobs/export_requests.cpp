#include "app/jobs/export_requests.h"

#include <ctime>
#include <optional>
#include <utility>

#include "app/jobs/export_destination.h"

namespace telvane {

namespace {

void StartExport(ExportRequests& requests, PlaybackWindowState& window, ExportKind kind,
                 const std::string& path, const Recorder& recorder, ovrSession session) {
  const std::string refused =
      RefusedExportDestination(path, {{requests.RecordingTake, "the take being recorded"}});
  if (!refused.empty()) {
    window.ExportLine = ExportOutcomeLine({.Ok = false, .Reason = refused}, path, std::nullopt);
    window.ScrollToEnd = true;
    return;
  }
  requests.Job = std::make_unique<ExportJob>();
  StartExportJob(*requests.Job, kind, path, ViewRecording(recorder),
                 window.RecordingHeadset ? *window.RecordingHeadset : ovr_GetHmdDesc(session),
                 std::time(nullptr));
  window.Exporting = true;
  window.ExportProgress = 0.0f;
  window.CancelRequested = false;
}

// Progress, cancel and the end of the running export.
void FollowExport(ExportRequests& requests, PlaybackWindowState& window) {
  ExportJob& job = *requests.Job;
  if (std::exchange(window.CancelRequested, false)) CancelExportJob(job);
  if (!ExportJobFinished(job)) {
    window.ExportProgress = ExportJobProgress(job);
    return;
  }
  const ExportResult result = FinishExportJob(job);
  window.ExportLine = ExportOutcomeLine(
      result, job.Path,
      job.Kind == ExportKind::Gltf ? std::optional(job.DroppedKeys) : std::nullopt);
  window.ScrollToEnd = !window.ExportLine.empty();
  window.Exporting = false;
  requests.Job.reset();
}

}  // namespace

void ServeExportRequests(ExportRequests& requests, PlaybackWindowState& window,
                         const Recorder& recorder, ovrSession session, const DialogOwner& owner) {
  if (requests.Job) {
    FollowExport(requests, window);
    if (requests.Job) return;  // one export at a time
  }

  if (requests.DialogFor != ExportKind::None) {
    const SaveDialogResult answer = PollSaveDialog(requests.Dialog);
    if (answer.Status == SaveDialogStatus::Running) return;
    const ExportKind kind = std::exchange(requests.DialogFor, ExportKind::None);
    window.ChoosingDestination = false;
    if (answer.Status == SaveDialogStatus::Chosen) {
      if (kind == ExportKind::Open) {
        // Served by the frame: opening replaces the recording.
        window.Request = ExportRequest{ExportKind::Open, answer.Path};
      } else {
        StartExport(requests, window, kind, answer.Path, recorder, session);
      }
    }
    return;
  }

  // A take to open with its path is the frame's to serve.
  if (window.Request.Kind == ExportKind::Open && !window.Request.Path.empty()) return;
  const ExportRequest request = std::exchange(window.Request, ExportRequest{});
  if (request.Kind == ExportKind::None) return;
  if (!request.Path.empty()) {
    StartExport(requests, window, request.Kind, request.Path, recorder, session);
    return;
  }
  const SaveFilter filter = request.Kind == ExportKind::Open  ? SaveFilter::Take
                            : request.Kind == ExportKind::Csv ? SaveFilter::Csv
                            : request.Kind == ExportKind::Dae ? SaveFilter::Dae
                                                              : SaveFilter::Gltf;
  const std::string searchPath =
      requests.DialogSearchPath ? *requests.DialogSearchPath : ProgramSearchPath();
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
  if (requests.Job) {
    CancelExportJob(*requests.Job);
    FinishExportJob(*requests.Job);
    requests.Job.reset();
  }
}

}  // namespace telvane
