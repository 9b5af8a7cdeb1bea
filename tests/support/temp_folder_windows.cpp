/*
 * Creates the test folder under a name made from the process ID and a random number, trying up to
 * 100 names.
 */
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <random>

namespace telvane {

TempFolder::TempFolder(const char* prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        std::filesystem::temp_directory_path() /
        (std::string(prefix) + "-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(random()));
    std::error_code error;
    // create_directory returns false when the name exists, so a clash just tries another name.
    if (std::filesystem::create_directory(candidate, error)) {
      Path = candidate.string();
      return;
    }
  }
  ADD_FAILURE() << "cannot create a folder for " << prefix;
}

TempFolder::~TempFolder() {
  // An empty Path means creation failed and there is nothing to remove. Removal errors are
  // ignored.
  if (Path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(Path, ignored);
}

}  // namespace telvane
