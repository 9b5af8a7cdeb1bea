// The markers table of a take: one row per marker, each with a checksum of
// its own. A take without the table has no markers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "capture/take_marker.h"
#include "text/result.h"

struct sqlite3;

namespace telvane {

inline constexpr const char* kMarkersTableSql =
    "CREATE TABLE markers(marker INTEGER PRIMARY KEY, time REAL NOT NULL, name TEXT NOT NULL, "
    "checksum INTEGER NOT NULL)";

// Replaces the rows of the markers table with markers, numbered from 0 in
// their order. Runs inside the caller's transaction; a failure carries
// SQLite's error text.
Result<> WriteTakeMarkers(sqlite3* db, std::span<const TakeMarker> markers);

struct MarkersRead {
  std::vector<TakeMarker> Markers;  // the intact rows, in their order
  std::size_t Damaged = 0;          // rows left out: wrong checksum, type or size
  bool TooMany = false;             // rows after the first kMaxTakeMarkers left out
};

// Reads the markers table of an untrusted take. Fails with SQLite's error
// text when the statement failed.
Result<> ReadTakeMarkers(sqlite3* db, MarkersRead& read);

// What read left out, to follow "<file>: " (empty when nothing).
std::string MarkersWarning(const MarkersRead& read);

}  // namespace telvane
