#include "export/collada_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "export/collada_number.h"

ColladaStream::~ColladaStream() {
  if (Fd >= 0) ::close(Fd);
}

char* ColladaStream::Reserve(size_t extra) {
  if (Line.size() - Used < extra) Line.resize(std::max(Line.size() * 2, Used + extra));
  return Line.data() + Used;
}

void ColladaStream::Put(std::string_view text) {
  if (Failed()) return;
  std::memcpy(Reserve(text.size()), text.data(), text.size());
  Used += text.size();
}

void ColladaStream::PutNumber(double value) {
  if (Failed()) return;
  char* first = Reserve(kNumberTextCapacity);
  Used += WriteColladaNumber(first, first + kNumberTextCapacity, value) - first;
}

void ColladaStream::PutNumber(float value) { PutNumber(static_cast<double>(value)); }

void ColladaStream::PutCount(int32_t value) {
  if (Failed()) return;
  char* first = Reserve(kNumberTextCapacity);
  Used += WriteSigned(first, first + kNumberTextCapacity, value) - first;
}

void ColladaStream::EndLine() {
  if (Failed()) return;
  Put("\r\n");
  const char* next = Line.data();
  size_t left = Used;
  Used = 0;
  while (left > 0) {
    const ssize_t written = ::write(Fd, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      Error = written < 0 ? errno : EIO;
      return;
    }
    next += written;
    left -= static_cast<size_t>(written);
  }
}

void ColladaStream::WriteLine(std::string_view text) {
  Put(text);
  EndLine();
}

void OpenColladaStream(ColladaStream& stream, const std::string& path) {
  stream.Fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (stream.Fd < 0) stream.Error = errno;
}

void CloseColladaStream(ColladaStream& stream) {
  if (stream.Fd < 0) return;
  // The descriptor is gone after close whatever it returns; EINTR is not retried.
  if (::close(stream.Fd) != 0 && !stream.Failed()) stream.Error = errno;
  stream.Fd = -1;
}

std::string ColladaStreamErrorText(const ColladaStream& stream) {
  return std::strerror(stream.Error);
}
