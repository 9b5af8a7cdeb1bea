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

Result<VirtualHeadsetScenario> LoadScenarioFile(const std::string& path) {
  // Opened without blocking: opening a FIFO (or a device) for reading would
  // otherwise wait for a writer forever. Only a regular file is then read.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fail(std::string("cannot open: ") + std::strerror(errno));
  const FileCloser closer{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0) return Fail(std::string("cannot read: ") + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return Fail("not a regular file");
  std::string text;
  char buffer[4096];
  while (text.size() <= kMaxScenarioBytes) {
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(std::string("cannot read: ") + std::strerror(errno));
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (text.size() > kMaxScenarioBytes) return Fail("too large (more than 1 MiB)");
  return ParseScenario(text);
}

}  // namespace telvane
