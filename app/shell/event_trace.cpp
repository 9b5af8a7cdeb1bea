/*
 * Prints each event type as one flushed decimal line on a stream.
 */
#include "app/shell/event_trace.h"

#include <cinttypes>

namespace telvane {

void WriteEventNumber(std::FILE* out, uint32_t eventType) {
  std::fprintf(out, "%" PRIu32 "\n", eventType);
  std::fflush(out);
}

}  // namespace telvane
