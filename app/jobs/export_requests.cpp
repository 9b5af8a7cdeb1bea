#include "app/jobs/export_requests.h"

#include <ctime>
#include <optional>
#include <utility>

#include "app/jobs/export_destination.h"

namespace telvane {

namespace {

DialogFilter FilterOf(FileRequestKind kind) {
  switch (kind) {
    case FileRequestKind::Csv:
    case FileRequestKind::DevicesCsv:
    case FileRequestKind::Markers:
      return DialogFilter::Csv;
    case FileRequestKind::Dae:
      return DialogFilter::Dae;
    case FileRequestKind::Gltf:
      return DialogFilter::Gltf;
    case FileRequestKind::OpenTake:
    case FileRequestKind::None:
      break;
  }
  return DialogFilter::TakeToOpen;
}

// The folder part of path ("" for a bare file name).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

void StartExport(ExportRequests& requests, PlaybackWindowState& window, FileRequestKind kind,
                 const std::string& path, const Recorder& recorder,
                 const ovrHmdDesc& connectedHeadset, const RecordingExtras& extras) {
  const Result<> allowed =
      CheckExportDestination(path, {{requests.RecordingTake, "the take being recorded"}});
  if (!allowed.Ok) {
    window.ExportLine = ExportOutcomeLine(FailureOf(allowed), path, std::nullopt);
    return;
  }
  requests.Job = std::make_unique<ExportJob>();
  if (recorder.Samples.empty()) requests.Job->TakeFile = requests.TakeOnDisk;
  if (kind == FileRequestKind::DevicesCsv || kind == FileRequestKind::Gltf) {
    // Copied once: the worker reads them while recording may go on.
    requests.Job->Timing.assign(extras.Timing.begin(), extras.Timing.end());
    if (extras.Devices != nullptr) requests.Job->Devices = *extras.Devices;
  }
  StartExportJob(*requests.Job, kind, path, ViewRecording(recorder),
                 window.RecordingHeadset ? *window.RecordingHeadset : connectedHeadset,
                 std::time(nullptr), ExportRange(recorder, window), window.Markers);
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
  const Result<Exported> result = FinishExportJob(job);
  window.ExportLine = ExportOutcomeLine(
      result, job.Path,
      job.Kind == FileRequestKind::Gltf ? std::optional(result.Value.DroppedKeys) : std::nullopt,
      job.Kind);
  window.Exporting = false;
  requests.Job.reset();
}

}  // namespace

void ServeExportRequests(ExportRequests& requests, PlaybackWindowState& window,
                         const Recorder& recorder, const ovrHmdDesc& connectedHeadset,
                         const DialogOwner& owner, const RecordingExtras& extras) {
  if (requests.Job) {
    FollowExport(requests, window);
    if (requests.Job) return;  // one export at a time
  }

  if (requests.DialogFor != FileRequestKind::None) {
    const SaveDialogResult answer = PollSaveDialog(requests.Dialog);
    if (answer.Status == SaveDialogStatus::Running) return;
    const FileRequestKind kind = std::exchange(requests.DialogFor, FileRequestKind::None);
    window.ChoosingDestination = false;
    if (answer.Status == SaveDialogStatus::Chosen) {
      if (kind == FileRequestKind::OpenTake) {
        // Served by the frame: opening replaces the recording.
        window.Request = FileRequest{FileRequestKind::OpenTake, answer.Path};
      } else {
        const std::string path = WithExtension(answer.Path, FilterOf(kind));
        requests.ExportFolder = FolderOf(path);
        StartExport(requests, window, kind, path, recorder, connectedHeadset, extras);
      }
    }
    return;
  }

  // A take to open with its path is the frame's to serve.
  if (window.Request.Kind == FileRequestKind::OpenTake && !window.Request.Path.empty()) return;
  const FileRequest request = std::exchange(window.Request, FileRequest{});
  if (request.Kind == FileRequestKind::None) return;
  const DialogFilter filter = FilterOf(request.Kind);
  if (!request.Path.empty()) {
    const std::string path = WithExtension(request.Path, filter);
    requests.ExportFolder = FolderOf(path);
    StartExport(requests, window, request.Kind, path, recorder, connectedHeadset, extras);
    return;
  }
  const DialogStart start =
      request.Kind == FileRequestKind::OpenTake
          ? DialogStart{requests.TakesFolder, {}}
          : DialogStart{requests.ExportFolder,
                        window.RecordingName +
                            (request.Kind == FileRequestKind::DevicesCsv ? "-devices" : "") +
                            (request.Kind == FileRequestKind::Markers ? "-markers" : "") +
                            FilterExtension(filter)};
  const std::string searchPath =
      requests.DialogSearchPath ? *requests.DialogSearchPath : ProgramSearchPath();
  switch (StartSaveDialog(filter, owner, searchPath, requests.Dialog, start)) {
    case SaveDialogStatus::Running:
      requests.DialogFor = request.Kind;
      window.ChoosingDestination = true;
      break;
    case SaveDialogStatus::Unavailable:
      // The window's own prompt, with the path the dialog would propose.
      window.PromptFor = request.Kind;
      window.PromptPath = (start.Folder.empty() ? "" : start.Folder + "/") + start.Name;
      window.FocusPrompt = true;
      break;
    case SaveDialogStatus::Chosen:
    case SaveDialogStatus::Cancelled:
      break;
  }
}

void EndExportRequests(ExportRequests& requests) {
  EndProcess(requests.Dialog);
  requests.DialogFor = FileRequestKind::None;
  if (requests.Job) {
    CancelExportJob(*requests.Job);
    (void)FinishExportJob(*requests.Job);  // a cancelled export has nothing to say
    requests.Job.reset();
  }
}

}  // namespace telvane
