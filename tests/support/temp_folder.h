// A fresh folder for one test's files, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <string>

namespace telvane {

struct TempFolder {
  std::filesystem::path Path;

  // Under the temporary directory ($TMPDIR, private to the test when ctest
  // runs it through tests/support/run_private.sh), named after prefix.
  explicit TempFolder(const char* prefix = "telvane");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string operator/(const char* name) const { return (Path / name).string(); }
};

}  // namespace telvane
