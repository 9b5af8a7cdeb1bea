// How the caller of an export follows and stops it from another thread: the
// exporter adds to SamplesDone as it goes and stops soon after Cancel is set
// (within a few milliseconds), leaving no file behind.
#pragma once

#include <atomic>
#include <cstdint>

namespace telvane {

struct ExportControl {
  std::atomic<bool> Cancel{false};
  // Rises to the recording's sample count when the export completes.
  std::atomic<std::uint64_t> SamplesDone{0};
};

}  // namespace telvane
