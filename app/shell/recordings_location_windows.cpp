#include "app/shell/recordings_location.h"

#include <wide_text.h>

#include <cstdlib>

namespace telvane {

std::string ProgramRecordingsFolder(const char* override) {
  if (override != nullptr && override[0] != '\0') return override;
  std::string base = Utf8FromWide(_wgetenv(L"LOCALAPPDATA"));
  if (base.empty()) base = Utf8FromWide(_wgetenv(L"USERPROFILE")) + "/AppData/Local";
  std::string folder = base + "/Telvane/recordings";
  // One separator throughout: the folder is created one part at a time.
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  return folder;
}

}  // namespace telvane
