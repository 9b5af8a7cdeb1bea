// Opening a take file as input from anywhere: read-only, without ever
// changing the file or creating anything beside it, with SQLite's defences
// on and the schema checked to be exactly a take's before any query.
#pragma once

#include <cstdint>
#include <string>

#include "text/result.h"

struct sqlite3;

namespace telvane {

// What became of a take's write-ahead log (the commits of a recording that
// did not finish).
enum class TakeLogState {
  None,      // no log: the file is the whole take
  Replayed,  // read together with the file
  Missing,   // the file expects a log that is not there
  Damaged,   // read up to the damage; what follows it is lost
};

struct TakeDatabase {
  sqlite3* Db = nullptr;
  int64_t FormatVersion = 0;  // the header's user_version
  TakeLogState Log = TakeLogState::None;
  bool HasMarkers = false;  // the take holds a markers table
  // A take with a log is read from a private copy (SQLite would otherwise
  // write beside the file); removed with the database.
  std::string CopyFolder;
  int ProgressCalls = 0;  // statements give up after a bounded amount of work

  TakeDatabase() = default;
  TakeDatabase(const TakeDatabase&) = delete;
  TakeDatabase& operator=(const TakeDatabase&) = delete;
  ~TakeDatabase();
};

// Opens the take at path for reading. A failure carries the line saying why
// ("<file> is not a Telvane recording", "... is a truncated recording ...",
// ...); the path in it is escaped to printable text.
Result<> OpenTakeDatabase(const std::string& path, TakeDatabase& take);

// Text from outside (a path, a file's own bytes, an SQLite message quoting
// them) made fit for one printable line.
std::string Printable(const std::string& text);

// Whether the file at path starts as a take does: SQLite's header with the
// take's application id. False for anything unreadable.
bool LooksLikeTake(const std::string& path);

}  // namespace telvane
