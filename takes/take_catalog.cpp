/*
 * Lists the take files in a folder together with what each one's metadata says, gives the name to
 * show for a take, and deletes a take along with its companion files. ListTakes reads every file
 * with the take extension through ReadTakeInfo. Unreadable takes are kept in the list, with the
 * reason in Problem.
 */
#include "takes/take_catalog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "takes/take_database.h"
#include "takes/take_file.h"

namespace telvane {

namespace {

int64_t FileBytes(const std::string& path) {
  struct stat status {};
  // A file that cannot be stat'ed counts as 0 bytes, so a take without a log adds nothing for it.
  return ::stat(path.c_str(), &status) == 0 ? static_cast<int64_t>(status.st_size) : 0;
}

}  // namespace

std::vector<TakeEntry> ListTakes(const std::string& folder) {
  std::vector<TakeEntry> entries;
  std::error_code error;
  // Any iteration error, including a folder that does not exist, ends the loop and returns
  // whatever was gathered.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::filesystem::path& path = it->path();
    if (path.extension() != kTakeExtension) continue;
    std::error_code kind;
    if (!it->is_regular_file(kind)) continue;
    TakeEntry entry;
    entry.Path = path.string();
    entry.FileName = path.filename().string();
    entry.Bytes = FileBytes(entry.Path) + FileBytes(entry.Path + "-wal");
    TakeInfo info;
    const Result<TakeRead> read = ReadTakeInfo(entry.Path, info);
    if (read.Ok) {
      entry.Name = info.Name;
      entry.CreatedUtc = info.CreatedUtc;
      entry.Runtime = info.RuntimeLink;
      if (!info.RuntimeVersion.empty()) entry.Runtime += " " + info.RuntimeVersion;
      entry.Duration = info.Duration;
      entry.Samples = info.SampleCount;
    } else {
      entry.Problem = read.Error;
    }
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), [](const TakeEntry& a, const TakeEntry& b) {
    // CreatedUtc is compared as text in descending order. Unreadable takes have an empty
    // CreatedUtc and so sort after all others. Ties fall back to the file name, also descending.
    if (a.CreatedUtc != b.CreatedUtc) return a.CreatedUtc > b.CreatedUtc;
    return a.FileName > b.FileName;
  });
  return entries;
}

std::string ShownTakeName(const TakeEntry& entry) {
  if (!entry.Name.empty()) return entry.Name;
  return std::filesystem::path(entry.FileName).stem().string();
}

Result<> DeleteTake(const std::string& path) {
  if (::unlink(path.c_str()) != 0)
    return Fail("cannot delete " + Printable(path) + ": " + std::strerror(errno));
  // Failures to remove the companions are ignored; only removing the take itself decides the
  // result.
  for (const char* beside : {"-wal", "-shm"}) ::unlink((path + beside).c_str());
  return Done{};
}

}  // namespace telvane
