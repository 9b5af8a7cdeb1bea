/*
 * Runs the export command. ExportTake checks every destination, then either streams a CSV-only
 * export straight from disk or reads the whole take, trims it to --from/--to and writes each
 * requested export in a fixed order. One ExportControl, shared with the signal handler, cancels
 * the export under way, and every later export is skipped once it is set. RunExportCommand
 * connects stderr, stdout and that control to ExportTake and, if a signal stopped it, raises that
 * signal again after the export has cleaned up.
 */
#include "app/commands/export_command.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/commands/export_plan.h"
#include "app/jobs/export_destination.h"
#include "app/shell/stop_request.h"
#include "capture/recorder.h"
#include "export/collada_export.h"
#include "export/csv_export.h"
#include "export/devices_csv_export.h"
#include "export/gltf_export.h"
#include "export/markers_csv.h"
#include "export/mcap_export.h"
#include "export/table_export.h"
#include "quality/take_trim.h"
#include "takes/take_database.h"
#include "takes/take_file.h"
#include "text/count_text.h"
#include "text/report.h"

namespace telvane {

namespace {

// The time the COLLADA document gives as its creation: now, or the
// SOURCE_DATE_EPOCH of reproducible builds (seconds since 1970, UTC), so that
// two exports of a take can be compared byte for byte.
std::time_t ExportTime() {
  const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
  if (fixed != nullptr && fixed[0] != '\0') {
    char* end = nullptr;
    // strtoll must consume the whole text: "12x" or "-5" falls back to the current time.
    const long long seconds = std::strtoll(fixed, &end, 10);
    if (*end == '\0' && seconds >= 0) return static_cast<std::time_t>(seconds);
  }
  return std::time(nullptr);
}

// The signals that end an export from the command line: the export stops,
// its temporary file goes, and the program then ends by the same signal.
ExportControl CommandControl;
// Written only by the signal handler and read after ExportTake returns; zero means no signal
// arrived.
volatile std::sig_atomic_t stoppingSignal = 0;

void StopExport(int signal) {
  stoppingSignal = signal;
  // The handler touches only the sig_atomic_t and the atomic flag; the exports poll Cancel and
  // unwind by themselves.
  CommandControl.Cancel.store(true);
}

void InstallStopSignals() { InstallStopRequest(StopExport); }

// Reports the refusals and, when other exports were asked for too, that
// none was written.
void ReportRefusals(const std::vector<std::string>& refusals, std::size_t asked,
                    std::FILE* errors) {
  for (const std::string& refusal : refusals) Report(refusal, errors);
  // An empty line from NothingExportedLine means nothing more is reported.
  const std::string nothing = NothingExportedLine(refusals.size(), asked);
  if (!nothing.empty()) Report(nothing, errors);
}

// Samples formatted together when the take is read a row at a time: about
// 12 MB of them, whatever the take's length.
constexpr std::size_t kStreamedSamples = 16384;

// An export of the whole take to the CSV table, with or without its
// markers: the take is read a row at a time and written as it is read, so
// its length does not matter.
bool StreamsFromDisk(const CommandLine& line) {
  // Markers may come along because they are taken from the take's header (info.Markers), not from
  // the samples. A range or any other export sends the take through ReadTake instead.
  return line.CsvPath && !line.DaePath && !line.GltfPath && !line.DevicesCsvPath &&
         !line.TablePath && !line.McapPath && !line.From && !line.To;
}

int StreamCsvExport(const CommandLine& line, std::FILE* errors, bool showProgress,
                    std::FILE* results, ExportControl* control) {
  const std::string takeName = Printable(line.TakePath);
  TakeInfo info;
  // Only the header is read first, for the sample count and the markers; ScanTake reads the
  // samples below.
  if (const Result<TakeRead> described = ReadTakeInfo(line.TakePath, info); !described.Ok) {
    Report(described.Error, errors);
    return 1;
  }
  if (info.SampleCount == 0) {
    Report(takeName + " holds no samples: nothing to export", errors);
    return 1;
  }
  if (showProgress)
    std::fprintf(errors, "Exporting CSV to %s...\n", Printable(*line.CsvPath).c_str());
  CsvExport csv;
  CsvTimeRepeats repeats;
  // A failed start does not return at once: stopReading starts true so the reader quits early, and
  // the failure is reported by the CSV failure line further down.
  Result<> written = BeginCsvExport(csv, *line.CsvPath, control);
  // The take is read on a thread of its own, a batch or two ahead of the
  // formatting, so that reading and formatting overlap.
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::vector<TrackingSample>> ready;
  bool readDone = false;
  std::atomic<bool> stopReading{!written.Ok};
  Result<TakeRead> read = TakeRead{};
  std::thread reader([&] {
    std::vector<TrackingSample> batch;
    const auto handOver = [&] {
      std::unique_lock held(lock);
      // At most two batches wait in the queue, besides the one being filled and the one being
      // written. A stop request ends the wait, and the batch is then dropped, not queued.
      changed.wait(held, [&] { return ready.size() < 2 || stopReading.load(); });
      if (!stopReading) ready.push_back(std::move(batch));
      batch = {};
      changed.notify_all();
    };
    // ScanTake gets stopReading as its stop flag, so a failure or cancel on the writing side also
    // ends the scan early.
    read = ScanTake(
        line.TakePath, info,
        [&](std::span<const TrackingSample> samples, auto) {
          batch.insert(batch.end(), samples.begin(), samples.end());
          if (batch.size() >= kStreamedSamples) handOver();
        },
        &stopReading);
    // The last, partial batch is handed over before readDone is set, so the consumer never sees
    // readDone while samples are still held back.
    if (!batch.empty()) handOver();
    std::lock_guard held(lock);
    readDone = true;
    changed.notify_all();
  });
  for (;;) {
    std::vector<TrackingSample> batch;
    {
      std::unique_lock held(lock);
      changed.wait(held, [&] { return !ready.empty() || readDone; });
      // Only an empty queue with readDone ends the loop, so queued batches are drained even after
      // a stop.
      if (ready.empty()) break;
      batch = std::move(ready.front());
      ready.pop_front();
      // Wakes the reader, which may be waiting for room in the queue.
      changed.notify_all();
    }
    // After a write failure the remaining batches are still taken, only not written, so the reader
    // is never left waiting for room.
    if (written.Ok) written = AppendCsvSamples(csv, batch, control);
    for (const TrackingSample& sample : batch) CountCsvTime(repeats, sample.Time);
    if (!written.Ok || (control != nullptr && control->Cancel.load())) {
      std::lock_guard held(lock);
      stopReading = true;  // failed or cancelled: the rest is not read
      changed.notify_all();
    }
  }
  reader.join();
  if (control != nullptr && control->Cancel.load()) return 1;
  // A scan cut short by stopReading is not a read error; the write failure or the cancel is what
  // gets reported or returned.
  if (!read.Ok && !read.Cancelled) {
    Report(read.Error, errors);
    return 1;
  }
  if (!read.Value.Warning.empty()) Report(takeName + ": " + read.Value.Warning, errors);
  // Checked only when writing succeeded, so a write failure is reported as such below.
  if (csv.Samples == 0 && written.Ok) {
    Report(takeName + " holds no samples: nothing to export", errors);
    return 1;
  }
  bool allOk = true;
  // A failed start or append becomes the result, so both share the CSV failure line below.
  const Result<Exported> result =
      written.Ok ? FinishCsvExport(csv) : Result<Exported>(FailureOf(written));
  if (result.Cancelled) {
    allOk = false;
  } else if (!result.Ok) {
    Report("CSV export failed: " + Printable(*line.CsvPath) + ": " + Printable(result.Error),
           errors);
    allOk = false;
  } else {
    if (results != nullptr) {
      std::fprintf(results, "Exported %s to %s\n",
                   CountOf(result.Value.Samples, "sample", "samples").c_str(),
                   Printable(*line.CsvPath).c_str());
      std::fflush(results);
    }
    if (repeats.Repeats > 0) Report(CsvRepeatsLine(*line.CsvPath, repeats.Repeats), errors);
  }
  const bool stopped = control != nullptr && control->Cancel.load();
  // Markers are still written after a failed CSV export; only a cancel skips them.
  if (line.MarkersPath && !stopped) {
    if (showProgress)
      std::fprintf(errors, "Exporting markers to %s...\n", Printable(*line.MarkersPath).c_str());
    const Result<Exported> markers = ExportMarkersCsv(info.Markers, *line.MarkersPath);
    if (markers.Ok && results != nullptr) {
      std::fprintf(results, "Exported %s to %s\n",
                   CountOf(info.Markers.size(), "marker", "markers").c_str(),
                   Printable(*line.MarkersPath).c_str());
      std::fflush(results);
    } else if (!markers.Ok) {
      Report("Markers export failed: " + Printable(*line.MarkersPath) + ": " +
                 Printable(markers.Error),
             errors);
      allOk = false;
    }
  }
  // A cancel yields 1 without a line of its own.
  return allOk && !(control != nullptr && control->Cancel.load()) ? 0 : 1;
}

}  // namespace

std::string CsvRepeatsLine(const std::string& path, uint64_t repeats) {
  // For example, 1 gives "1 row repeats" and 3 gives "3 rows repeat".
  return Printable(path) + ": " + std::to_string(repeats) +
         (repeats == 1 ? " row repeats" : " rows repeat") +
         " the Time of the row before (6 significant digits); --table writes exact times";
}

int ExportTake(const CommandLine& line, std::FILE* errors, bool showProgress, std::FILE* results,
               ExportControl* control) {
  const std::string takeName = Printable(line.TakePath);
  // Every destination is checked before the take is read, and none is
  // written unless all may be: none may be a take, nor another's file.
  const std::vector<PlannedExport> exports = PlanExports(line);
  // Overlapping destinations are a usage error (2), while refused existing files give 1.
  if (const Result<> distinct = CheckDistinctDestinations(exports); !distinct.Ok) {
    Report(distinct.Error, errors);
    return kUsageExitCode;
  }
  const std::vector<std::string> refusals =
      RefuseDestinations(exports, {{line.TakePath, "the take being exported"}}, line.Force);
  if (!refusals.empty()) {
    ReportRefusals(refusals, exports.size(), errors);
    return 1;
  }
  if (StreamsFromDisk(line)) return StreamCsvExport(line, errors, showProgress, results, control);
  bool allOk = true;

  Take take;
  const Result<TakeRead> read = ReadTake(line.TakePath, take);
  if (!read.Ok) {
    Report(read.Error, errors);
    return 1;
  }
  if (!read.Value.Warning.empty()) {
    Report(takeName + ": " + read.Value.Warning, errors);
  }
  if (take.Samples.empty()) {
    Report(takeName + " holds no samples: nothing to export", errors);
    return 1;
  }
  if (line.From || line.To) {
    // A trimmed export: the range must lie within the take's times.
    // The recording clock starts at 0, before the first sample.
    const double first = std::min(0.0, static_cast<double>(take.Samples.front().Time));
    const double last = static_cast<double>(take.Samples.back().Time);
    const TimeRange range{line.From.value_or(first), line.To.value_or(last)};
    if (const Result<> cut = CheckTrimRange(line.From, line.To, first, last); !cut.Ok) {
      Report(cut.Error, errors);
      return kUsageExitCode;
    }
    // Timing and Devices are trimmed against the untrimmed samples, so both must come before
    // Samples is replaced.
    take.Timing = TrimTiming(take.Samples, take.Timing, range);
    take.Devices = TrimDevices(take.Samples, take.Devices, range);
    take.Samples = TrimSamples(take.Samples, range);
    take.Info.Markers = TrimMarkers(take.Info.Markers, range);
    // A range inside the take can still hold no sample, for example one narrower than the gap
    // between two samples.
    if (take.Samples.empty()) {
      char span[64];
      std::snprintf(span, sizeof span, " lies from %g to %g s", range.From, range.To);
      Report("no sample of " + takeName + span, errors);
      return kUsageExitCode;
    }
  }
  // An export with nothing to write is refused before any is written.
  if (line.DevicesCsvPath && take.Devices.Devices.empty()) {
    ReportRefusals({"Devices CSV export refused: " + Printable(*line.DevicesCsvPath) +
                    ": no trackers, hand joints or eye gaze in this take"},
                   exports.size(), errors);
    return 1;
  }
  // Checked before each export, so a cancel during one skips all that follow.
  const auto stopped = [control] { return control != nullptr && control->Cancel.load(); };

  const auto report = [&](const char* kind, const std::string& path,
                          const Result<Exported>& result) {
    // A cancelled export prints nothing; it only makes the status 1.
    if (result.Cancelled) {
      allOk = false;
    } else if (result.Ok) {
      if (results != nullptr) {
        // The count is of the take's samples after trimming, the same for every export reported
        // here.
        std::fprintf(results, "Exported %s to %s\n",
                     CountOf(take.Samples.size(), "sample", "samples").c_str(),
                     Printable(path).c_str());
        std::fflush(results);
      }
    } else {
      Report(
          std::string(kind) + " export failed: " + Printable(path) + ": " + Printable(result.Error),
          errors);
      allOk = false;
    }
  };
  const auto announce = [&](const char* kind, const std::string& path) {
    if (showProgress)
      std::fprintf(errors, "Exporting %s to %s...\n", kind, Printable(path).c_str());
  };

  if (line.CsvPath && !stopped()) {
    announce("CSV", *line.CsvPath);
    const Result<Exported> result =
        ExportCsv(std::span<const TrackingSample>(take.Samples), *line.CsvPath, control);
    report("CSV", *line.CsvPath, result);
    if (result.Ok) {
      CsvTimeRepeats repeats;
      for (const TrackingSample& sample : take.Samples) CountCsvTime(repeats, sample.Time);
      if (repeats.Repeats > 0) Report(CsvRepeatsLine(*line.CsvPath, repeats.Repeats), errors);
    }
  }
  if (line.DaePath && !stopped()) {
    announce("DAE", *line.DaePath);
    report("DAE", *line.DaePath,
           ExportCollada(std::span<const TrackingSample>(take.Samples), take.Info.HmdDesc,
                         *line.DaePath, ExportTime(), control));
  }
  if (line.GltfPath && !stopped()) {
    announce("glTF", *line.GltfPath);
    report("glTF", *line.GltfPath,
           ExportGltf(std::span<const TrackingSample>(take.Samples), take.Info.HmdDesc,
                      *line.GltfPath, control, take.Info.Markers, &take.Devices));
  }
  if (line.MarkersPath && !stopped()) {
    announce("markers", *line.MarkersPath);
    const Result<Exported> result = ExportMarkersCsv(take.Info.Markers, *line.MarkersPath);
    // Success counts markers, not samples, so only a failure goes through report.
    if (result.Ok && results != nullptr) {
      std::fprintf(results, "Exported %s to %s\n",
                   CountOf(take.Info.Markers.size(), "marker", "markers").c_str(),
                   Printable(*line.MarkersPath).c_str());
      std::fflush(results);
    } else if (!result.Ok) {
      report("Markers", *line.MarkersPath, result);
    }
  }
  if (line.DevicesCsvPath && !stopped()) {
    announce("Devices CSV", *line.DevicesCsvPath);
    report("Devices CSV", *line.DevicesCsvPath,
           ExportDevicesCsv(std::span<const TrackingSample>(take.Samples),
                            std::span<const SampleTiming>(take.Timing), take.Devices,
                            *line.DevicesCsvPath, control));
  }
  if (line.TablePath && !stopped()) {
    announce("table", *line.TablePath);
    report("Table", *line.TablePath,
           ExportTable(std::span<const TrackingSample>(take.Samples), take.Devices, *line.TablePath,
                       control));
  }
  if (line.McapPath && !stopped()) {
    announce("MCAP", *line.McapPath);
    report("MCAP", *line.McapPath,
           ExportMcap(std::span<const TrackingSample>(take.Samples), take.Devices,
                      take.Info.Markers, *line.McapPath, control));
  }
  // 0 only when every requested export succeeded and nothing was cancelled.
  return allOk && !stopped() ? 0 : 1;
}

int RunExportCommand(const CommandLine& line) {
  InstallStopSignals();
  // Progress lines go to stderr only when it is a terminal, so redirected error output holds just
  // failures and notes.
  const int status = ExportTake(line, stderr, isatty(STDERR_FILENO) != 0, stdout, &CommandControl);
  if (stoppingSignal != 0) {
    // Everything is cleaned up: end as the signal would have ended us.
    const int signal = stoppingSignal;
    // The default action is restored first; otherwise raise would run StopExport again and return.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  // Reached when no signal arrived.
  return status;
}

}  // namespace telvane
