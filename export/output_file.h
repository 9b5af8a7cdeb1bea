// The file an export writes. The bytes go to a new temporary file in the
// destination's folder, which takes the destination's name only once it is
// complete: no half-written file ever carries the chosen name, and a file
// already there stays untouched until the new one replaces it whole. A file
// that is not finished (failure, cancel) is removed.
//
// The destination itself is never opened, so a FIFO or a device there can
// neither block the export nor be written to: only a regular file or a new
// name is accepted. Failures carry the system's reason (strerror of errno).
#pragma once

#include <cstddef>
#include <string>

#include "text/result.h"

namespace telvane {

// The reason given for a destination that exists but is not a regular file
// (a directory gets the system's own "Is a directory").
inline constexpr const char* kNotARegularFileReason = "Not a regular file";

struct OutputFile {
  int Descriptor = -1;
  std::string Destination;  // the name the finished file takes
  std::string Temporary;    // where the bytes go meanwhile; empty when there is none

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Discards a file that was not finished.
  ~OutputFile();
};

// Checks the destination and creates the temporary file beside it. The
// temporary files that killed exports left in that folder (their process is
// gone) are removed first.
Result<> OpenOutputFile(OutputFile& file, const std::string& path);

// Writes all size bytes, going on after partial writes and interruptions.
Result<> WriteOutput(OutputFile& file, const char* data, std::size_t size);

// Closes the temporary file and renames it to the destination. On failure
// the temporary is removed and the destination is as it was.
Result<> FinishOutputFile(OutputFile& file);

// Closes and removes the temporary file; the destination is as it was.
void DiscardOutputFile(OutputFile& file);

}  // namespace telvane
