/*
 * Exports a take file from the command line to whichever CSV, DAE and glTF destinations it names,
 * reporting to the given stream and returning 0 on full success and 1 otherwise. Every destination
 * is first checked against the take itself, so one refusal stops the run before the take is read.
 * The take is then read, any read warning is printed, and a take with no samples is refused. The
 * exports run in CSV, DAE, glTF order, and a failed one does not stop those after it.
 */
#include "app/export_command.h"

#include <unistd.h>

#include <ctime>
#include <span>
#include <utility>
#include <vector>

#include "app/export_destination.h"
#include "capture/recorder.h"
#include "export/collada_export.h"
#include "export/csv_export.h"
#include "export/gltf_export.h"
#include "takes/take_database.h"
#include "takes/take_file.h"

namespace telvane {

int ExportTake(const CommandLine& line, std::FILE* errors, bool showProgress) {
  const std::string takeName = Printable(line.TakePath);
  // Every destination is checked before the take is read: none may be a take.
  bool allOk = true;
  const std::vector<TakeInUse> inUse = {{line.TakePath, "the take being exported"}};
  // Pointers to the optional paths let one loop check all three kinds, skipping unset ones.
  for (const auto& [kind, path] : {std::pair{"CSV", &line.CsvPath}, std::pair{"DAE", &line.DaePath},
                                   std::pair{"glTF", &line.GltfPath}}) {
    if (!*path) continue;
    const std::string refused = RefusedExportDestination(**path, inUse);
    if (refused.empty()) continue;
    std::fprintf(errors, "telvane: %s export refused: %s: %s\n", kind, Printable(**path).c_str(),
                 refused.c_str());
    allOk = false;
  }
  if (!allOk) return 1;

  Take take;
  const TakeReadResult read = ReadTake(line.TakePath, take);
  if (!read.Ok) {
    std::fprintf(errors, "telvane: %s\n", read.Error.c_str());
    return 1;
  }
  if (!read.Warning.empty()) {
    std::fprintf(errors, "telvane: %s: %s\n", takeName.c_str(), read.Warning.c_str());
  }
  if (take.Samples.empty()) {
    std::fprintf(errors, "telvane: %s holds no samples: nothing to export\n", takeName.c_str());
    return 1;
  }

  // A failure clears allOk, so one failed export makes the exit status 1 while the rest still run.
  // Success is printed only when showProgress is set.
  const auto report = [&](const char* kind, const std::string& path, const ExportResult& result) {
    if (result.Ok) {
      if (showProgress) {
        std::fprintf(errors, "Exported %zu samples to %s\n", take.Samples.size(),
                     Printable(path).c_str());
      }
    } else {
      std::fprintf(errors, "telvane: %s export failed: %s: %s\n", kind, Printable(path).c_str(),
                   Printable(result.Reason).c_str());
      allOk = false;
    }
  };
  const auto announce = [&](const char* kind, const std::string& path) {
    if (showProgress)
      std::fprintf(errors, "Exporting %s to %s...\n", kind, Printable(path).c_str());
  };

  if (line.CsvPath) {
    announce("CSV", *line.CsvPath);
    report("CSV", *line.CsvPath,
           ExportCsv(std::span<const TrackingSample>(take.Samples), *line.CsvPath));
  }
  if (line.DaePath) {
    announce("DAE", *line.DaePath);
    // The export time is taken when the export starts.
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
  // Progress lines are printed only when standard error is a terminal; failures are always
  // printed.
  return ExportTake(line, stderr, isatty(STDERR_FILENO) != 0);
}

}  // namespace telvane
