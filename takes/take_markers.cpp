/*
 * Writes and reads a take's markers table. WriteTakeMarkers replaces every row with the given
 * markers, each with a checksum over its number, time and name bytes. ReadTakeMarkers reads the
 * rows back in number order, counting those that fail a type, size or checksum check as damaged
 * and stopping at the take's maximum. MarkersWarning turns those counts into one line.
 */
#include "takes/take_markers.h"

#include <sqlite3.h>

#include <cmath>
#include <memory>

#include "takes/take_checksum.h"

namespace telvane {

namespace {

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Returns null on failure, so callers report sqlite3_errmsg.
Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return nullptr;
  return Statement(statement);
}

}  // namespace

Result<> WriteTakeMarkers(sqlite3* db, std::span<const TakeMarker> markers) {
  // Deleting first keeps old rows beyond the new list's length from surviving.
  if (sqlite3_exec(db, "DELETE FROM markers;", nullptr, nullptr, nullptr) != SQLITE_OK)
    return Fail(sqlite3_errmsg(db));
  Statement statement =
      Prepare(db, "INSERT INTO markers(marker, time, name, checksum) VALUES (?1, ?2, ?3, ?4)");
  if (!statement) return Fail(sqlite3_errmsg(db));
  int64_t number = 0;
  for (const TakeMarker& marker : markers) {
    sqlite3_stmt* s = statement.get();
    // Resetting lets one prepared statement serve every row; SQLITE_TRANSIENT makes SQLite copy
    // the name before the next bind.
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, number);
    sqlite3_bind_double(s, 2, marker.Time);
    sqlite3_bind_text(s, 3, marker.Name.data(), static_cast<int>(marker.Name.size()),
                      SQLITE_TRANSIENT);
    // The checksum covers the row's own key, time and name bytes, the same values the reader
    // recomputes.
    sqlite3_bind_int64(s, 4,
                       MarkerChecksum(number, marker.Time, std::as_bytes(std::span(marker.Name))));
    if (sqlite3_step(s) != SQLITE_DONE) return Fail(sqlite3_errmsg(db));
    ++number;
  }
  return Done{};
}

Result<> ReadTakeMarkers(sqlite3* db, MarkersRead& read) {
  // One row more than a take may hold tells that there are too many.
  const std::string sql =
      "SELECT marker, time, name, checksum FROM markers ORDER BY marker LIMIT " +
      std::to_string(kMaxTakeMarkers + 1);
  Statement statement = Prepare(db, sql.c_str());
  if (!statement) return Fail(sqlite3_errmsg(db));
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
    sqlite3_stmt* s = statement.get();
    // Damaged rows count toward the limit too. With a limit of 100 the query fetches 101 rows; at
    // the 101st, 100 rows have been seen, so TooMany is set and that row is left out.
    if (read.Markers.size() + read.Damaged >= kMaxTakeMarkers) {
      read.TooMany = true;
      break;
    }
    // The name's bytes as stored, whatever its declared type.
    const auto* name = static_cast<const char*>(sqlite3_column_blob(s, 2));
    const auto nameBytes = static_cast<std::size_t>(sqlite3_column_bytes(s, 2));
    // A null name after an allocation failure is told apart from an empty name, which also gives
    // null.
    if (sqlite3_errcode(db) == SQLITE_NOMEM) return Fail(sqlite3_errmsg(db));
    const double time = sqlite3_column_double(s, 1);
    // A row is kept only with a finite REAL time, a TEXT name within the size limit and an INTEGER
    // checksum equal to the one recomputed from its key, time and name.
    const bool intact = sqlite3_column_type(s, 1) == SQLITE_FLOAT && std::isfinite(time) &&
                        sqlite3_column_type(s, 2) == SQLITE_TEXT &&
                        nameBytes <= kMaxMarkerNameBytes && (name != nullptr || nameBytes == 0) &&
                        sqlite3_column_type(s, 3) == SQLITE_INTEGER &&
                        sqlite3_column_int64(s, 3) ==
                            int64_t{MarkerChecksum(
                                sqlite3_column_int64(s, 0), time,
                                std::as_bytes(std::span(name, name != nullptr ? nameBytes : 0)))};
    if (!intact) {
      ++read.Damaged;
      continue;
    }
    read.Markers.push_back({time, std::string(name != nullptr ? name : "", nameBytes)});
  }
  // The loop ends on DONE, on an error, or by the TooMany break, where step is still ROW.
  if (step != SQLITE_ROW && step != SQLITE_DONE) return Fail(sqlite3_errmsg(db));
  return Done{};
}

// For 2 damaged rows plus too many, the line joins both parts with "; "; it stays empty when
// nothing was left out.
std::string MarkersWarning(const MarkersRead& read) {
  std::string line;
  if (read.Damaged > 0) {
    line = std::to_string(read.Damaged) + (read.Damaged == 1 ? " marker is damaged and left out"
                                                             : " markers are damaged and left out");
  }
  if (read.TooMany) {
    if (!line.empty()) line += "; ";
    line += "markers after the first " + std::to_string(kMaxTakeMarkers) + " are left out";
  }
  return line;
}

}  // namespace telvane
