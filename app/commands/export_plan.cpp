#include "app/commands/export_plan.h"

#include <filesystem>
#include <system_error>

#include "takes/take_database.h"
#include "text/count_text.h"

namespace telvane {

namespace {

namespace fs = std::filesystem;

// The file a path names, as far as it can be told before it exists: links
// followed, "." and ".." gone, relative paths made absolute.
fs::path ResolvedPath(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) return fs::path(path).lexically_normal();
  fs::path resolved = fs::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal() : resolved;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;  // both exist: hard links too
  return ResolvedPath(a) == ResolvedPath(b);
}

// A folder is never a destination; a file there is replaced only when asked
// to; the folder the file goes to must exist.
Result<> CheckPlace(const std::string& path, bool force) {
  std::error_code error;
  // Anything there counts, a link to nothing too.
  if (fs::exists(fs::symlink_status(path, error))) {
    if (fs::is_directory(path, error)) return Fail("it is a directory");
    if (!force) return Fail("the file exists (--force replaces it)");
    return Done{};
  }
  const fs::path folder = fs::absolute(path, error).parent_path();
  if (!error && !fs::is_directory(folder, error)) {
    return Fail("its folder " + Printable(folder.string()) + " does not exist");
  }
  return Done{};
}

}  // namespace

std::vector<PlannedExport> PlanExports(const CommandLine& line) {
  std::vector<PlannedExport> exports;
  const struct {
    const char* Kind;
    const char* Option;
    const std::optional<std::string>& Path;
  } asked[] = {
      {"CSV", "--csv", line.CsvPath},
      {"DAE", "--dae", line.DaePath},
      {"glTF", "--gltf", line.GltfPath},
      {"Markers", "--markers", line.MarkersPath},
      {"Devices CSV", "--devices-csv", line.DevicesCsvPath},
      {"Table", "--table", line.TablePath},
      {"MCAP", "--mcap", line.McapPath},
  };
  for (const auto& one : asked) {
    if (one.Path) exports.push_back({one.Kind, one.Option, *one.Path});
  }
  return exports;
}

Result<> CheckDistinctDestinations(std::span<const PlannedExport> exports) {
  for (std::size_t i = 0; i < exports.size(); ++i) {
    for (std::size_t j = i + 1; j < exports.size(); ++j) {
      if (!SameFile(exports[i].Path, exports[j].Path)) continue;
      return Fail(std::string(exports[i].Option) + " and " + exports[j].Option +
                  " name one file: " + Printable(exports[j].Path));
    }
  }
  return Done{};
}

std::vector<std::string> RefuseDestinations(std::span<const PlannedExport> exports,
                                            const std::vector<TakeInUse>& inUse, bool force) {
  std::vector<std::string> refusals;
  for (const PlannedExport& one : exports) {
    Result<> allowed = CheckExportDestination(one.Path, inUse);
    if (allowed.Ok) allowed = CheckPlace(one.Path, force);
    if (allowed.Ok) continue;
    refusals.push_back(std::string(one.Kind) + " export refused: " + Printable(one.Path) + ": " +
                       allowed.Error);
  }
  return refusals;
}

std::string NothingExportedLine(std::size_t refused, std::size_t asked) {
  if (refused >= asked) return {};
  return "nothing exported: " + std::to_string(refused) + " of " +
         CountOf(asked, "export", "exports") + " refused";
}

}  // namespace telvane
