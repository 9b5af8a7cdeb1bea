// The files SQLite keeps beside a take while it is written: its write-ahead
// log, the log's shared index and its rollback journal. Replacing one loses
// the take, so nothing but SQLite ever writes them.
#pragma once

#include <array>
#include <string>

namespace telvane {

inline constexpr std::array<const char*, 3> kTakeCompanionSuffixes = {"-wal", "-shm", "-journal"};

// The take that path names a companion of ("a.telvane" for
// "a.telvane-wal"), when a take is there (recorded or being recorded);
// empty otherwise.
std::string TakeOfCompanion(const std::string& path);

// Whether the bytes of the file at path are those of SQLite's write-ahead
// log, its shared index or a rollback journal, whatever its name.
bool LooksLikeSqliteLog(const std::string& path);

}  // namespace telvane
