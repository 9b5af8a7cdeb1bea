// Where the window keeps its takes when --recordings-dir does not say.
#pragma once

#include <string>

namespace telvane {

// override when set; else $XDG_DATA_HOME/telvane/recordings (POSIX) or
// %LOCALAPPDATA%\Telvane\recordings (Windows).
std::string ProgramRecordingsFolder(const char* override);

}  // namespace telvane
