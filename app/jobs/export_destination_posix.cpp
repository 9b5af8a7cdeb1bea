/*
 * Decides on POSIX whether an export may write to a destination. It refuses a take companion's
 * name, any file that is a take in use or one of that take's companions, and a file that
 * LooksLikeTake or LooksLikeSqliteLog accepts; a path that does not exist yet is allowed.
 */
#include "app/jobs/export_destination.h"

#include <sys/stat.h>

#include "takes/take_companions.h"
#include "takes/take_database.h"

namespace telvane {

namespace {

// The same device and inode means the same file under any name or link. An empty path, or one stat
// cannot read, never matches.
bool SameFile(const struct stat& a, const std::string& path) {
  struct stat status {};
  return !path.empty() && ::stat(path.c_str(), &status) == 0 && status.st_dev == a.st_dev &&
         status.st_ino == a.st_ino;
}

}  // namespace

Result<> CheckExportDestination(const std::string& destination,
                                const std::vector<TakeInUse>& inUse) {
  // Even a new file beside a take under its log's or journal's name would be
  // taken for one.
  if (!TakeOfCompanion(destination).empty()) return Fail(kTakeCompanionRefusal);
  struct stat target {};
  if (::stat(destination.c_str(), &target) != 0) return Done{};  // a new file
  for (const TakeInUse& take : inUse) {
    if (take.Path.empty()) continue;
    if (SameFile(target, take.Path)) return Fail(std::string("it is ") + take.What);
    for (const char* suffix : kTakeCompanionSuffixes) {
      if (SameFile(target, take.Path + suffix))
        return Fail(std::string("it belongs to ") + take.What);
    }
  }
  if (LooksLikeTake(destination))
    return Fail("it is a Telvane recording, which an export never replaces");
  if (LooksLikeSqliteLog(destination)) return Fail(kSqliteLogRefusal);
  return Done{};
}

}  // namespace telvane
