/*
 * Loads and saves Dear ImGui's layout text with POSIX calls rather than letting Dear ImGui open
 * the file. Saving writes the text to a temporary file, then renames it over the path.
 * SaveLayoutWhenAsked clears Dear ImGui's request before saving, so a failed save waits for the
 * next request.
 */
#include "app/shell/layout_file.h"

#include <fcntl.h>
#include <imgui.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace telvane {

namespace {

constexpr std::size_t kMaxLayoutBytes = 1 << 20;

}  // namespace

void LoadLayoutFile(const std::string& path) {
  // Cleared first, so Dear ImGui never reads or writes the file itself, even when this load fails.
  ImGui::GetIO().IniFilename = nullptr;
  // O_NONBLOCK stops the open from hanging on a FIFO at path; the S_ISREG check below then rejects
  // it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat status {};
  std::vector<char> text;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<std::size_t>(status.st_size) <= kMaxLayoutBytes) {
    text.resize(static_cast<std::size_t>(status.st_size));
    std::size_t got = 0;
    while (got < text.size()) {
      const ssize_t part = ::read(fd, text.data() + got, text.size() - got);
      if (part < 0 && errno == EINTR) continue;
      if (part <= 0) break;
      got += static_cast<std::size_t>(part);
    }
    // A short read, such as a file that shrank meanwhile, keeps only the bytes actually read.
    text.resize(got);
  }
  ::close(fd);
  if (!text.empty()) ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
}

Result<> SaveLayoutFile(const std::string& path) {
  std::size_t size = 0;
  const char* text = ImGui::SaveIniSettingsToMemory(&size);
  // The process id keeps two running copies from sharing a temporary name, and O_EXCL refuses a
  // name that already exists.
  const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(std::strerror(errno));
  std::size_t written = 0;
  int error = 0;
  while (written < size) {
    const ssize_t part = ::write(fd, text + written, size - written);
    if (part < 0 && errno == EINTR) continue;
    if (part <= 0) {
      // A write that returns zero has set no errno, so it is reported as EIO.
      error = part < 0 ? errno : EIO;
      break;
    }
    written += static_cast<std::size_t>(part);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  // rename replaces whatever has the name, a symbolic link included.
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return Fail(std::strerror(error));
  }
  return Done{};
}

void SaveLayoutWhenAsked(const std::string& path) {
  ImGuiIO& io = ImGui::GetIO();
  if (!io.WantSaveIniSettings) return;
  io.WantSaveIniSettings = false;
  (void)SaveLayoutFile(path);  // the layout is a convenience: the next save tries again
}

}  // namespace telvane
