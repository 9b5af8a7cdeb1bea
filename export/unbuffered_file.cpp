#include "export/unbuffered_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace telvane {

namespace {

bool Fail(std::string& reason, int error) {
  reason = std::strerror(error);
  return false;
}

}  // namespace

UnbufferedFile::~UnbufferedFile() {
  if (Descriptor >= 0) {
    ::close(Descriptor);
  }
}

bool OpenForWriting(UnbufferedFile& file, const std::string& path, std::string& reason) {
  int descriptor = -1;
  do {
    descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    return Fail(reason, errno);
  }
  file.Descriptor = descriptor;
  return true;
}

bool WriteAll(UnbufferedFile& file, const char* data, std::size_t size, std::string& reason) {
  while (size > 0) {
    const ssize_t written = ::write(file.Descriptor, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Fail(reason, errno);
    }
    if (written == 0) {
      // A regular file never does this; treat it as an I/O fault rather
      // than looping forever.
      return Fail(reason, EIO);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool Close(UnbufferedFile& file, std::string& reason) {
  const int descriptor = file.Descriptor;
  file.Descriptor = -1;
  // The descriptor is released even when close reports an error (EINTR
  // included), so it is never closed twice.
  if (::close(descriptor) != 0) {
    return Fail(reason, errno);
  }
  return true;
}

}  // namespace telvane
