/*
 * Creates the test folder with mkdtemp, which swaps the X's for a unique name.
 */
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace telvane {

TempFolder::TempFolder(const char* prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a folder like " << pattern;
    // Path stays empty, so the destructor removes nothing.
    return;
  }
  Path = pattern;
}

TempFolder::~TempFolder() {
  if (Path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(Path, ignored);
}

}  // namespace telvane
