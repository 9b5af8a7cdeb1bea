/*
 * Runs one export on a worker thread that the frame loop follows and can cancel. StartExportJob
 * fills the job and starts the worker, which reads a take file if one is set, cuts the range, and
 * calls the writer chosen by Kind. The worker stores Result and then sets Finished with release
 * order, which ExportJobFinished reads with acquire order, so Result is complete once Finished
 * reads true. FinishExportJob joins the worker and hands the result over.
 */
#include "app/jobs/export_job.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "export/collada_export.h"
#include "export/csv_export.h"
#include "export/devices_csv_export.h"
#include "export/gltf_export.h"
#include "export/markers_csv.h"
#include "export/mcap_export.h"
#include "export/table_export.h"
#include "takes/take_database.h"
#include "takes/take_file.h"
#include "text/count_text.h"

namespace telvane {

namespace {

// An export in the window runs beside a recording that must not miss a
// frame: its thread, and the formatting threads it starts (which inherit the
// value), yield the processor to the frame loop. The export only takes longer
// when the two compete.
void YieldToFrameLoop() { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10); }

}  // namespace

// The caller sets TakeFile, Timing and Devices beforehand, because the worker reads them. Worker
// must not be joinable here, since assigning to a joinable std::thread terminates the program. The
// job is captured by reference and must stay in place until it is joined.
void StartExportJob(ExportJob& job, FileRequestKind kind, const std::string& path,
                    RecordingView view, const ovrHmdDesc& desc, std::time_t exportTime,
                    std::optional<TimeRange> range, std::vector<TakeMarker> markers) {
  job.Kind = kind;
  job.Path = path;
  job.View = std::move(view);
  job.Range = range;
  job.Markers = std::move(markers);
  // Total first holds the view's size; the worker resets it to the take file's count and again to
  // the trimmed count.
  job.Total = job.View.Samples.size();
  // A take file is read on the worker: its samples are counted there.
  job.Control.Cancel = false;
  job.Control.SamplesDone = 0;
  job.Finished = false;
  job.Result = Exported{};
  // Only desc and exportTime are copied into the worker; everything else is read through job.
  job.Worker = std::thread([&job, desc, exportTime] {
    YieldToFrameLoop();
    Take take;
    // A failed read publishes its failure and still sets Finished; otherwise the frame loop would
    // follow a job that never ends.
    if (!job.TakeFile.empty()) {
      const Result<TakeRead> read = ReadTake(job.TakeFile, take);
      if (!read.Ok) {
        job.Result = FailureOf(read);
        job.Finished.store(true, std::memory_order_release);
        return;
      }
      job.Timing = std::move(take.Timing);
      job.Devices = std::move(take.Devices);
      job.Total = take.Samples.size();
    }
    // take lives until the lambda returns, so a span over its samples stays valid for every writer
    // below.
    std::span<const TrackingSample> samples =
        job.TakeFile.empty() ? job.View.Samples : std::span<const TrackingSample>(take.Samples);
    std::span<const SampleTiming> timing = job.Timing;
    const DeviceTrack* devices = &job.Devices;
    std::vector<TrackingSample> trimmed;
    std::vector<SampleTiming> trimmedTiming;
    DeviceTrack trimmedDevices;
    // TrimTiming and TrimDevices take the untrimmed samples, so they run before samples is pointed
    // at trimmed. The trimmed locals outlive the writers, which keeps the spans and the devices
    // pointer valid.
    if (job.Range) {
      trimmedTiming = TrimTiming(samples, job.Timing, *job.Range);
      trimmedDevices = TrimDevices(samples, job.Devices, *job.Range);
      timing = trimmedTiming;
      devices = &trimmedDevices;
      trimmed = TrimSamples(samples, *job.Range);
      samples = trimmed;
      job.Total = samples.size();
      job.Markers = TrimMarkers(job.Markers, *job.Range);
    }
    if (job.Kind == FileRequestKind::Csv) {
      job.Result = ExportCsv(samples, job.Path, &job.Control);
      if (job.Result.Ok) {
        CsvTimeRepeats repeats;
        // The repeat count comes from a second pass over the same samples, made only after a
        // successful CSV write.
        for (const TrackingSample& sample : samples) CountCsvTime(repeats, sample.Time);
        job.Result.Value.RepeatedTimes = repeats.Repeats;
      }
    } else if (job.Kind == FileRequestKind::DevicesCsv) {
      job.Result = ExportDevicesCsv(samples, timing, *devices, job.Path, &job.Control);
    } else if (job.Kind == FileRequestKind::Markers) {
      job.Result = ExportMarkersCsv(job.Markers, job.Path);
    } else if (job.Kind == FileRequestKind::Table) {
      job.Result = ExportTable(samples, *devices, job.Path, &job.Control);
    } else if (job.Kind == FileRequestKind::Mcap) {
      job.Result = ExportMcap(samples, *devices, job.Markers, job.Path, &job.Control);
    } else if (job.Kind == FileRequestKind::Gltf) {
      job.Result = ExportGltf(samples, desc, job.Path, &job.Control, job.Markers, devices);
    } else {
      job.Result = ExportCollada(samples, desc, job.Path, exportTime, &job.Control);
    }
    job.Finished.store(true, std::memory_order_release);
  });
}

bool ExportJobFinished(const ExportJob& job) {
  return job.Finished.load(std::memory_order_acquire);
}

float ExportJobProgress(const ExportJob& job) {
  const std::size_t total = job.Total.load();
  // With no samples to count, progress is 0 until the worker ends and 1 after, with no division by
  // zero.
  if (total == 0) return ExportJobFinished(job) ? 1.0f : 0.0f;
  const double done = static_cast<double>(job.Control.SamplesDone.load());
  // Clamped to 1: for example, 120 done of a Total of 100 gives 1.2, which is shown as 1.
  return static_cast<float>(std::min(1.0, done / static_cast<double>(total)));
}

Result<Exported> FinishExportJob(ExportJob& job) {
  if (job.Worker.joinable()) job.Worker.join();
  // Dropping the view releases the job's hold on the samples once no worker can read them.
  job.View = RecordingView{};  // the samples may go now
  // Result is moved out, so its value in the job is not meaningful after the first call.
  return std::move(job.Result);
}

// This only raises the flag that the writers receive through &job.Control; the job ends once the
// worker notices it.
void CancelExportJob(ExportJob& job) { job.Control.Cancel = true; }

std::string ExportOutcomeLine(const Result<Exported>& result, const std::string& path,
                              std::optional<std::uint64_t> droppedKeys, FileRequestKind kind) {
  // A cancelled result is checked before Ok and yields an empty line.
  if (result.Cancelled) return {};
  if (result.Ok) {
    const std::uint64_t count = result.Value.Samples;
    std::string line = "Exported " +
                       (kind == FileRequestKind::Markers ? CountOf(count, "marker", "markers")
                                                         : CountOf(count, "sample", "samples")) +
                       " to " + Printable(path);
    if (droppedKeys) line += " (" + CountOf(*droppedKeys, "key", "keys") + " dropped)";
    if (result.Value.RepeatedTimes > 0) {
      line += " (" + CountOf(result.Value.RepeatedTimes, "row repeats", "rows repeat") +
              " the Time before it; \"Export Table\" writes exact times)";
    }
    return line;
  }
  return "Export failed: " + Printable(path) + ": " + Printable(result.Error);
}

}  // namespace telvane
