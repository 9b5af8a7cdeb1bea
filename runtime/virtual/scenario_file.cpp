// Reading a scenario file from disk.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/virtual/virtual_headset.h"

namespace telvane {

namespace {

constexpr std::size_t kMaxScenarioBytes = 1 << 20;

}  // namespace

bool LoadScenarioFile(const std::string& path, VirtualHeadsetScenario& scenario,
                      std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  std::string text;
  char buffer[4096];
  bool tooLarge = false;
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    text.append(buffer, got);
    if (text.size() > kMaxScenarioBytes) {
      tooLarge = true;
      break;
    }
  }
  const bool readFailed = std::ferror(file) != 0;
  const int readErrno = errno;
  std::fclose(file);
  if (readFailed) {
    error = std::string("cannot read: ") + std::strerror(readErrno);
    return false;
  }
  if (tooLarge) {
    error = "too large (more than 1 MiB)";
    return false;
  }
  return ParseScenario(text, scenario, error);
}

}  // namespace telvane
