/*
 * Runs a CSV or DAE export on a worker thread over a RecordingView, with cancellation and sample
 * progress shared through job.Control. The caller starts it, polls ExportJobFinished or
 * ExportJobProgress each frame, and then calls FinishExportJob to join the worker and take the
 * result. The worker holds job by reference, so job must stay in place until it is joined.
 */
#include "app/export_job.h"

#include <algorithm>

#include "export/collada_export.h"
#include "export/csv_export.h"

namespace telvane {

void StartExportJob(ExportJob& job, ExportKind kind, const std::string& path, RecordingView view,
                    const ovrHmdDesc& desc, std::time_t exportTime) {
  job.Kind = kind;
  job.Path = path;
  job.View = std::move(view);
  job.Control.Cancel = false;
  job.Control.SamplesDone = 0;
  job.Finished = false;
  job.Result = ExportResult{};
  job.Worker = std::thread([&job, desc, exportTime] {
    ExportResult result;
    // Any kind other than Csv exports DAE.
    if (job.Kind == ExportKind::Csv) {
      result = ExportCsv(job.View.Samples, job.Path, &job.Control);
    } else {
      result = ExportCollada(job.View.Samples, desc, job.Path, exportTime, &job.Control);
    }
    job.Result = std::move(result);
    // The release store pairs with the acquire load in ExportJobFinished, so a reader that sees
    // true also sees Result.
    job.Finished.store(true, std::memory_order_release);
  });
}

bool ExportJobFinished(const ExportJob& job) {
  return job.Finished.load(std::memory_order_acquire);
}

float ExportJobProgress(const ExportJob& job) {
  const std::size_t total = job.View.Samples.size();
  // With no samples, progress is 0 until the job finishes and then 1.
  if (total == 0) return ExportJobFinished(job) ? 1.0f : 0.0f;
  const double done = static_cast<double>(job.Control.SamplesDone.load());
  // The fraction is clamped, so 150 of 100 reported samples shows as 1.0.
  return static_cast<float>(std::min(1.0, done / static_cast<double>(total)));
}

ExportResult FinishExportJob(ExportJob& job) {
  if (job.Worker.joinable()) job.Worker.join();
  job.View = RecordingView{};  // the samples may go now
  return std::move(job.Result);
}

void CancelExportJob(ExportJob& job) { job.Control.Cancel = true; }

std::string ExportOutcomeLine(const ExportResult& result, const std::string& path) {
  // A cancelled export gives an empty line, so it reports nothing.
  if (result.Cancelled) return {};
  if (result.Ok) return "Exported " + std::to_string(result.Samples) + " samples to " + path;
  return "Export failed: " + path + ": " + result.Reason;
}

}  // namespace telvane
