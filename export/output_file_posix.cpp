#include "export/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace telvane {

namespace {

Failure SystemFailure(int error) { return Fail(std::strerror(error)); }

// The folder part of path, with its final separator ("" for a bare name).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name no other export of this or another process picks at the same time:
// the process id, a counter and the clock. O_EXCL settles any collision.
std::string TemporaryName(const std::string& destination) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%ld.%u.%llx.part", static_cast<long>(::getpid()),
                counter.fetch_add(1), static_cast<unsigned long long>(ticks) & 0xFFFFFFull);
  // Hidden, and short enough for any name the destination's folder accepts.
  std::string name = NameOf(destination).substr(0, 160);
  return FolderOf(destination) + "." + name + suffix;
}

// Whether name is a temporary file of an export by a process that is gone:
// ".<name>.<pid>.<counter>.<clock>.part", with no process of that id left.
bool IsLeftover(const std::string& name) {
  constexpr std::string_view kSuffix = ".part";
  if (name.size() < 2 || name[0] != '.' || !name.ends_with(kSuffix)) return false;
  // The three numbers before ".part", from the end.
  std::size_t end = name.size() - kSuffix.size();
  std::string_view numbers[3];
  for (int i = 2; i >= 0; --i) {
    const std::size_t dot = name.rfind('.', end - 1);
    if (dot == std::string::npos || dot == 0 || dot + 1 >= end) return false;
    numbers[i] = std::string_view(name).substr(dot + 1, end - dot - 1);
    end = dot;
  }
  const auto digits = [](std::string_view text, bool hex) {
    for (const char c : text) {
      if (!(c >= '0' && c <= '9') && !(hex && ((c >= 'a' && c <= 'f')))) return false;
    }
    return text.size() <= 20;
  };
  if (!digits(numbers[0], false) || !digits(numbers[1], false) || !digits(numbers[2], true))
    return false;
  const long pid = std::strtol(std::string(numbers[0]).c_str(), nullptr, 10);
  if (pid <= 0 || pid == static_cast<long>(::getpid())) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the temporary files that killed exports left in the folder of
// destination: regular files of this user only.
void RemoveLeftovers(const std::string& destination) {
  const std::string folder = FolderOf(destination);
  DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return;
  const int folderFd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (!IsLeftover(name)) continue;
    struct stat status {};
    if (::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
      ::unlinkat(folderFd, name.c_str(), 0);
    }
  }
  ::closedir(listing);
}

// A symbolic link is followed, so that the link keeps pointing at the new
// file; a dangling link is replaced by the file.
std::string ResolveLink(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target = resolved;
  std::free(resolved);
  return target;
}

// Makes the names in the folder of path durable. Best effort: the file is
// complete under its name whatever this says, and some file systems cannot
// sync a folder.
void SyncFolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  (void)::fsync(descriptor);
  ::close(descriptor);
}

}  // namespace

OutputFile::~OutputFile() { DiscardOutputFile(*this); }

Result<> OpenOutputFile(OutputFile& file, const std::string& path) {
  if (path.empty()) return SystemFailure(ENOENT);
  if (path.back() == '/') {
    // A folder's name, whether it exists or not.
    struct stat info {};
    return SystemFailure(::stat(path.c_str(), &info) == 0 ? EISDIR : ENOENT);
  }
  const std::string destination = ResolveLink(path);
  struct stat existing {};
  const bool exists = ::stat(destination.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return SystemFailure(EISDIR);
  if (exists && !S_ISREG(existing.st_mode)) {
    return Fail(kNotARegularFileReason);
  }

  RemoveLeftovers(destination);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = TemporaryName(destination);
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      // A replaced file keeps its permissions; a new one gets the usual
      // 0666 less the umask, which open has applied.
      if (exists) (void)::fchmod(descriptor, existing.st_mode & 0777);
      file.Descriptor = descriptor;
      file.Destination = destination;
      file.Temporary = temporary;
      return Done{};
    }
    if (errno != EEXIST && errno != EINTR) return SystemFailure(errno);
  }
  return SystemFailure(EEXIST);
}

Result<> WriteOutput(OutputFile& file, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(file.Descriptor, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return SystemFailure(errno);
    }
    if (written == 0) return SystemFailure(EIO);  // never from a regular file: do not spin
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return Done{};
}

Result<> FinishOutputFile(OutputFile& file) {
  const int descriptor = file.Descriptor;
  // On the disk before it takes the destination's name, and the name on the
  // disk after: a power cut never leaves an empty file under the name.
  if (::fsync(descriptor) != 0) {
    const int error = errno;
    DiscardOutputFile(file);
    return SystemFailure(error);
  }
  file.Descriptor = -1;
  // The descriptor is released even when close reports an error (delayed
  // write errors on some file systems), so it is never closed twice.
  if (::close(descriptor) != 0) {
    const int error = errno;
    DiscardOutputFile(file);
    return SystemFailure(error);
  }
  if (::rename(file.Temporary.c_str(), file.Destination.c_str()) != 0) {
    const int error = errno;
    DiscardOutputFile(file);
    return SystemFailure(error);
  }
  file.Temporary.clear();
  SyncFolderOf(file.Destination);
  return Done{};
}

void DiscardOutputFile(OutputFile& file) {
  if (file.Descriptor >= 0) {
    ::close(file.Descriptor);
    file.Descriptor = -1;
  }
  if (!file.Temporary.empty()) {
    ::unlink(file.Temporary.c_str());
    file.Temporary.clear();
  }
}

}  // namespace telvane
