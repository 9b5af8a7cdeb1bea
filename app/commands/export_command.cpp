#include "app/commands/export_command.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <span>

#include "capture/recorder.h"
#include "export/collada_export.h"
#include "export/csv_export.h"
#include "export/gltf_export.h"
#include "quality/take_trim.h"
#include "takes/take_file.h"

namespace telvane {

int ExportTake(const CommandLine& line, std::FILE* errors, bool showProgress) {
  Take take;
  const TakeReadResult read = ReadTake(line.TakePath, take);
  if (!read.Ok) {
    std::fprintf(errors, "telvane: %s\n", read.Error.c_str());
    return 1;
  }
  if (take.Samples.empty()) {
    std::fprintf(errors, "telvane: %s holds no samples: nothing to export\n",
                 line.TakePath.c_str());
    return 1;
  }
  if (line.From || line.To) {
    // A trimmed export: the range must lie within the take's times.
    // The recording clock starts at 0, before the first sample.
    const double first = std::min(0.0, static_cast<double>(take.Samples.front().Time));
    const double last = static_cast<double>(take.Samples.back().Time);
    const TimeRange range{line.From.value_or(first), line.To.value_or(last)};
    const std::string problem = TrimRangeProblem(range, first, last);
    if (!problem.empty()) {
      std::fprintf(errors, "telvane: %s\n", problem.c_str());
      return kUsageExitCode;
    }
    take.Samples = TrimSamples(take.Samples, range);
    if (take.Samples.empty()) {
      std::fprintf(errors, "telvane: no sample of %s lies from %g to %g s\n", line.TakePath.c_str(),
                   range.From, range.To);
      return kUsageExitCode;
    }
  }

  bool allOk = true;
  const auto report = [&](const char* kind, const std::string& path, const ExportResult& result) {
    if (result.Ok) {
      if (showProgress) {
        std::fprintf(errors, "Exported %zu samples to %s\n", take.Samples.size(), path.c_str());
      }
    } else {
      std::fprintf(errors, "telvane: %s export failed: %s: %s\n", kind, path.c_str(),
                   result.Reason.c_str());
      allOk = false;
    }
  };
  const auto announce = [&](const char* kind, const std::string& path) {
    if (showProgress) std::fprintf(errors, "Exporting %s to %s...\n", kind, path.c_str());
  };

  if (line.CsvPath) {
    announce("CSV", *line.CsvPath);
    report("CSV", *line.CsvPath,
           ExportCsv(std::span<const TrackingSample>(take.Samples), *line.CsvPath));
  }
  if (line.DaePath) {
    announce("DAE", *line.DaePath);
    report("DAE", *line.DaePath,
           ExportCollada(std::span<const TrackingSample>(take.Samples), take.Info.HmdDesc,
                         *line.DaePath, std::time(nullptr)));
  }
  if (line.GltfPath) {
    announce("glTF", *line.GltfPath);
    report("glTF", *line.GltfPath,
           ExportGltf(std::span<const TrackingSample>(take.Samples), take.Info.HmdDesc,
                      *line.GltfPath, nullptr));
  }
  return allOk ? 0 : 1;
}

int RunExportCommand(const CommandLine& line) {
  return ExportTake(line, stderr, isatty(STDERR_FILENO) != 0);
}

}  // namespace telvane
