// Exports never replace a take: a destination that is a take (by its
// content, whatever its name), the very file of a take in use, or a file
// SQLite keeps beside a take (its log, the log's index, its journal: by
// name, by content, or as the file of a take in use) is refused before
// anything is written.
#pragma once

#include <string>
#include <vector>

#include "text/result.h"

namespace telvane {

// A take file in use and what it is to the user ("the take being exported").
struct TakeInUse {
  std::string Path;
  const char* What = "";
};

inline constexpr char kTakeCompanionRefusal[] =
    "it belongs to a Telvane recording (its log or journal), which an export never replaces";
inline constexpr char kSqliteLogRefusal[] =
    "it is a database's log or journal, which an export never replaces";

// Whether an export may write to destination; when not, the failure says
// why. A take in use and its log are recognised by device and inode (on
// Windows: volume and file index), through any name.
Result<> CheckExportDestination(const std::string& destination,
                                const std::vector<TakeInUse>& inUse);

}  // namespace telvane
