#include "app/jobs/export_destination.h"

#include <sys/stat.h>

#include "takes/take_database.h"

namespace telvane {

Result<> CheckExportDestination(const std::string& destination,
                                const std::vector<TakeInUse>& inUse) {
  struct stat target {};
  if (::stat(destination.c_str(), &target) != 0) return Done{};  // a new file
  for (const TakeInUse& take : inUse) {
    struct stat status {};
    if (!take.Path.empty() && ::stat(take.Path.c_str(), &status) == 0 &&
        status.st_dev == target.st_dev && status.st_ino == target.st_ino) {
      return Fail(std::string("it is ") + take.What);
    }
  }
  if (LooksLikeTake(destination))
    return Fail("it is a Telvane recording, which an export never replaces");
  return Done{};
}

}  // namespace telvane
