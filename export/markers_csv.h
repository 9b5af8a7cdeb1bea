// A take's markers as a comma-separated table: a header line, then one line
// per marker with its time in seconds and its name.
#pragma once

#include <span>
#include <string>

#include "capture/take_marker.h"
#include "export/export_result.h"

namespace telvane {

// "time,name\n1.500000,\"Marker 1\"\n...": times with six decimals, names
// always quoted (a quote doubled) and cleaned (CleanMarkerName).
std::string MarkersCsvText(std::span<const TakeMarker> markers);

// Writes MarkersCsvText to path; the file appears there only once complete.
// Samples in the result counts the markers written.
Result<Exported> ExportMarkersCsv(std::span<const TakeMarker> markers, const std::string& path);

}  // namespace telvane
