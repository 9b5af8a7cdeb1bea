/*
 * Picks the takes folder by passing the override, XDG_DATA_HOME and HOME to RecordingsFolder.
 */
#include "app/shell/recordings_location.h"

#include <cstdlib>

#include "takes/take_writer.h"

namespace telvane {

std::string ProgramRecordingsFolder(const char* override) {
  return RecordingsFolder(override, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

}  // namespace telvane
