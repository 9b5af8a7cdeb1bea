// A fresh folder for one test's files, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <string>

namespace telvane {

struct TempFolder {
  std::filesystem::path Path;

  // Under the system's temporary directory, named after prefix.
  explicit TempFolder(const char* prefix = "telvane");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string operator/(const char* name) const { return (Path / name).string(); }
};

}  // namespace telvane
