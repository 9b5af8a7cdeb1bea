// Reading a scenario file from disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/virtual/virtual_headset.h"

namespace telvane {

namespace {

constexpr std::size_t kMaxScenarioBytes = 1 << 20;

struct FileCloser {
  int Fd;
  ~FileCloser() { close(Fd); }
};

}  // namespace

bool LoadScenarioFile(const std::string& path, VirtualHeadsetScenario& scenario,
                      std::string& error) {
  // Opened without blocking: opening a FIFO (or a device) for reading would
  // otherwise wait for a writer forever. Only a regular file is then read.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  const FileCloser closer{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    error = std::string("cannot read: ") + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = "not a regular file";
    return false;
  }
  std::string text;
  char buffer[4096];
  while (text.size() <= kMaxScenarioBytes) {
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = std::string("cannot read: ") + std::strerror(errno);
      return false;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (text.size() > kMaxScenarioBytes) {
    error = "too large (more than 1 MiB)";
    return false;
  }
  return ParseScenario(text, scenario, error);
}

}  // namespace telvane
