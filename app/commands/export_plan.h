// The exports one "telvane export" asks for, gathered and checked together
// before any of them is written: a refusal of one stops them all.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "app/commands/command_line.h"
#include "app/jobs/export_destination.h"
#include "text/result.h"

namespace telvane {

struct PlannedExport {
  const char* Kind = "";    // "CSV", "DAE", "glTF", "Markers", "Devices CSV"
  const char* Option = "";  // the option that asked for it: "--csv", ...
  std::string Path;
};

// The exports of line, in the order they are written.
std::vector<PlannedExport> PlanExports(const CommandLine& line);

// Two exports to one file would leave only the last: refused as a usage
// error ("--csv and --dae name one file: a.csv"), whatever the spelling,
// through links too.
Result<> CheckDistinctDestinations(std::span<const PlannedExport> exports);

// Whether each destination may be written, with regard to the takes in use
// and to what is there already: one line per refused export ("CSV export
// refused: a.csv: the file exists (--force replaces it)"); none when all may.
std::vector<std::string> RefuseDestinations(std::span<const PlannedExport> exports,
                                            const std::vector<TakeInUse>& inUse, bool force);

// The line that closes the refusals when more exports were asked for than
// were refused: none of them is written ("nothing exported: 1 of 2 exports
// refused"); empty when every export asked for was refused.
std::string NothingExportedLine(std::size_t refused, std::size_t asked);

}  // namespace telvane
