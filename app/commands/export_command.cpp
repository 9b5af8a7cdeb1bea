#include "app/commands/export_command.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <span>

#include "capture/recorder.h"
#include "export/collada_export.h"
#include "export/csv_export.h"
#include "export/gltf_export.h"
#include "takes/take_file.h"

namespace telvane {

namespace {

// The time the COLLADA document gives as its creation: now, or the
// SOURCE_DATE_EPOCH of reproducible builds (seconds since 1970, UTC), so that
// two exports of a take can be compared byte for byte.
std::time_t ExportTime() {
  const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
  if (fixed != nullptr && fixed[0] != '\0') {
    char* end = nullptr;
    const long long seconds = std::strtoll(fixed, &end, 10);
    if (*end == '\0' && seconds >= 0) return static_cast<std::time_t>(seconds);
  }
  return std::time(nullptr);
}

}  // namespace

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
                         *line.DaePath, ExportTime()));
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
