// The takes in a folder, as the "Takes" window lists them, and what the user
// can do to one: name it, delete it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/result.h"

namespace telvane {

struct TakeEntry {
  std::string Path;
  std::string FileName;  // without the folder
  std::string Name;      // the name given to the take; empty: none
  std::string CreatedUtc;
  std::string Runtime;  // the link and the runtime's version
  double Duration = 0.0;
  int64_t Samples = 0;
  int64_t Bytes = 0;    // the file and its log
  std::string Problem;  // why the take cannot be read; the other fields but the file's are empty
};

// Every file ending in ".telvane" in folder, newest first (by CreatedUtc, then
// file name). A folder that does not exist holds no takes.
std::vector<TakeEntry> ListTakes(const std::string& folder);

// The take's name, or its file name without the extension when it has none.
std::string ShownTakeName(const TakeEntry& entry);

// Removes the take's file and any log or shared-memory file beside it.
Result<> DeleteTake(const std::string& path);

}  // namespace telvane
