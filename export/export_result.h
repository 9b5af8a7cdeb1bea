// What an export reports back: success with the number of samples written,
// a cancellation, or the system's reason for failing.
#pragma once

#include <cstdint>
#include <string>

namespace telvane {

struct ExportResult {
  bool Ok = true;
  bool Cancelled = false;     // stopped through ExportControl::Cancel; Ok is false then
  std::string Reason;         // the system's text, set when Ok is false
  std::uint64_t Samples = 0;  // samples written, set when Ok is true
};

// The Reason of a cancelled export.
inline constexpr const char* kExportCancelledReason = "Cancelled";

}  // namespace telvane
