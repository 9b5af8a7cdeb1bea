#include "app/jobs/export_destination.h"

#include <wide_text.h>
#include <windows.h>

#include <optional>
#include <utility>

#include "takes/take_companions.h"
#include "takes/take_database.h"

namespace telvane {

namespace {

// A file's identity through any of its names: the volume's serial number and
// the file's index on it (the device and inode of POSIX systems).
std::optional<std::pair<DWORD, ULONGLONG>> FileIdentity(const std::string& path) {
  const HANDLE handle = CreateFileW(WideFromUtf8(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info) != FALSE;
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return std::pair{info.dwVolumeSerialNumber,
                   (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace

Result<> CheckExportDestination(const std::string& destination,
                                const std::vector<TakeInUse>& inUse) {
  // Even a new file beside a take under its log's or journal's name would be
  // taken for one.
  if (!TakeOfCompanion(destination).empty()) return Fail(kTakeCompanionRefusal);
  const auto target = FileIdentity(destination);
  if (!target) return Done{};  // a new file
  for (const TakeInUse& take : inUse) {
    if (take.Path.empty()) continue;
    if (FileIdentity(take.Path) == target) return Fail(std::string("it is ") + take.What);
    for (const char* suffix : kTakeCompanionSuffixes) {
      if (FileIdentity(take.Path + suffix) == target)
        return Fail(std::string("it belongs to ") + take.What);
    }
  }
  if (LooksLikeTake(destination))
    return Fail("it is a Telvane recording, which an export never replaces");
  if (LooksLikeSqliteLog(destination)) return Fail(kSqliteLogRefusal);
  return Done{};
}

}  // namespace telvane
