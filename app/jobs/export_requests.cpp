#include "app/jobs/export_requests.h"

#include <ctime>
#include <optional>
#include <utility>

#include "app/jobs/export_destination.h"
#include "takes/take_database.h"
#include "text/report.h"

namespace telvane {

namespace {

DialogFilter FilterOf(FileRequestKind kind) {
  switch (kind) {
    case FileRequestKind::Csv:
    case FileRequestKind::DevicesCsv:
    case FileRequestKind::Markers:
    case FileRequestKind::Table:
      return DialogFilter::Csv;
    case FileRequestKind::Mcap:
      return DialogFilter::Mcap;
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

// The recording on screen, as an export of kind writes it.
ExportSubject SubjectOf(FileRequestKind kind, const PlaybackWindowState& window,
                        const Recorder& recorder, const ovrHmdDesc& connectedHeadset,
                        const RecordingExtras& extras, const std::string& takeOnDisk) {
  ExportSubject subject;
  subject.Samples = ViewRecording(recorder);
  if (recorder.Samples.empty()) subject.TakeFile = takeOnDisk;
  subject.Range = ExportRange(recorder, window);
  subject.Markers = window.Markers;
  subject.Headset = window.RecordingHeadset ? *window.RecordingHeadset : connectedHeadset;
  if (kind == FileRequestKind::DevicesCsv || kind == FileRequestKind::Gltf ||
      kind == FileRequestKind::Table || kind == FileRequestKind::Mcap) {
    // Copied once: the worker reads them while recording may go on.
    subject.Timing.assign(extras.Timing.begin(), extras.Timing.end());
    if (extras.Devices != nullptr) subject.Devices = *extras.Devices;
  }
  return subject;
}

// What an export asked for as `asked` writes once its destination is known:
// the same recording as it stands now, when it is still the one on screen
// (a recording still being made has grown meanwhile); else the one that was
// on screen when it was asked for, as it was then.
ExportSubject SubjectNow(std::optional<ExportSubject> asked, FileRequestKind kind,
                         const PlaybackWindowState& window, const Recorder& recorder,
                         const ovrHmdDesc& connectedHeadset, const RecordingExtras& extras,
                         const std::string& takeOnDisk) {
  // A recording on disk only is known by its file, one in memory by its
  // samples' storage.
  const std::string fileNow = recorder.Samples.empty() ? takeOnDisk : std::string();
  if (asked && (asked->Samples.Storage.get() != recorder.Samples.Block.get() ||
                asked->TakeFile != fileNow)) {
    return std::move(*asked);
  }
  return SubjectOf(kind, window, recorder, connectedHeadset, extras, takeOnDisk);
}

void StartExport(ExportRequests& requests, PlaybackWindowState& window, FileRequestKind kind,
                 const std::string& path, ExportSubject subject) {
  const Result<> allowed =
      CheckExportDestination(path, {{requests.RecordingTake, "the take being recorded"}});
  if (!allowed.Ok) {
    window.ExportLine = ExportOutcomeLine(FailureOf(allowed), path, std::nullopt);
    return;
  }
  requests.Job = std::make_unique<ExportJob>();
  requests.Job->TakeFile = std::move(subject.TakeFile);
  requests.Job->Timing = std::move(subject.Timing);
  requests.Job->Devices = std::move(subject.Devices);
  StartExportJob(*requests.Job, kind, path, std::move(subject.Samples), subject.Headset,
                 std::time(nullptr), subject.Range, std::move(subject.Markers));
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
    if (!answer.Failure.empty()) {
      const std::string line = "The file dialog failed: " + Printable(answer.Failure);
      (kind == FileRequestKind::OpenTake ? window.OpenLine : window.ExportLine) = line;
      Report("the file dialog failed: " + answer.Failure);
    }
    if (answer.Status == SaveDialogStatus::Chosen) {
      if (kind == FileRequestKind::OpenTake) {
        // Served by the frame: opening replaces the recording.
        window.Request = FileRequest{FileRequestKind::OpenTake, answer.Path};
      } else {
        const std::string path = WithExtension(answer.Path, FilterOf(kind));
        requests.ExportFolder = FolderOf(path);
        StartExport(requests, window, kind, path,
                    SubjectNow(std::exchange(requests.Subject, std::nullopt), kind, window,
                               recorder, connectedHeadset, extras, requests.TakeOnDisk));
      }
    }
    requests.Subject.reset();
    return;
  }
  // A prompt closed without a destination leaves nothing to export.
  if (window.PromptFor == FileRequestKind::None && window.Request.Kind == FileRequestKind::None) {
    requests.Subject.reset();
  }

  // A take to open with its path is the frame's to serve.
  if (window.Request.Kind == FileRequestKind::OpenTake && !window.Request.Path.empty()) return;
  const FileRequest request = std::exchange(window.Request, FileRequest{});
  if (request.Kind == FileRequestKind::None) return;
  const DialogFilter filter = FilterOf(request.Kind);
  // The recording on screen is the one the export writes (for a path typed
  // in the prompt: the one that was when the prompt was asked for).
  std::optional<ExportSubject> asked = std::exchange(requests.Subject, std::nullopt);
  if (!request.Path.empty()) {
    const std::string path = WithExtension(request.Path, filter);
    requests.ExportFolder = FolderOf(path);
    StartExport(requests, window, request.Kind, path,
                SubjectNow(std::move(asked), request.Kind, window, recorder, connectedHeadset,
                           extras, requests.TakeOnDisk));
    return;
  }
  if (request.Kind != FileRequestKind::OpenTake) {
    requests.Subject =
        SubjectOf(request.Kind, window, recorder, connectedHeadset, extras, requests.TakeOnDisk);
  }
  const DialogStart start =
      request.Kind == FileRequestKind::OpenTake
          ? DialogStart{requests.TakesFolder, {}}
          : DialogStart{requests.ExportFolder,
                        window.RecordingName +
                            (request.Kind == FileRequestKind::DevicesCsv ? "-devices" : "") +
                            (request.Kind == FileRequestKind::Markers ? "-markers" : "") +
                            (request.Kind == FileRequestKind::Table ? "-table" : "") +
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
