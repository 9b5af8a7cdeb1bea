/*
 * Windows side of OutputFile. The bytes go to a hidden temporary file created exclusively beside
 * the destination, which is flushed, closed and then moved over the destination. The Windows
 * handle is wrapped in a C runtime descriptor so the shared struct can hold an int, and writing
 * and flushing fetch the handle back from it. Any failure after the temporary exists deletes it
 * through DiscardOutputFile, which the destructor also calls.
 */
#include "export/output_file.h"

#include <fcntl.h>
#include <io.h>
#include <wide_text.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace telvane {

namespace {

Failure SystemFailure(int error) { return Fail(std::strerror(error)); }

// Windows calls report through GetLastError codes, turned into text by SystemReason; C runtime
// failures use strerror instead.
Failure WindowsFailure(DWORD error) { return Fail(SystemReason(error)); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

// A name beside the destination that no other export of this or another
// process picks at the same time: the process id, a counter and the clock.
// Creating it exclusively settles any collision.
std::string TemporaryName(const std::string& destination) {
  static std::atomic<unsigned> counter{0};
  char suffix[64];
  // Only the low 24 bits of the tick count are kept, to keep the suffix short. The counter
  // separates names taken within one tick by the same process, e.g.
  // ".report.mcap.1234.0.<ticks>.part".
  std::snprintf(suffix, sizeof suffix, ".%lu.%u.%llx.part", GetCurrentProcessId(),
                counter.fetch_add(1),
                static_cast<unsigned long long>(GetTickCount64()) & 0xFFFFFFull);
  const std::size_t separator = LastSeparator(destination);
  const std::string folder =
      separator == std::string::npos ? std::string() : destination.substr(0, separator + 1);
  const std::string name =
      separator == std::string::npos ? destination : destination.substr(separator + 1);
  // The name is cut to 160 characters, so the temporary name stays bounded whatever the
  // destination's length.
  return folder + "." + name.substr(0, 160) + suffix;
}

}  // namespace

OutputFile::~OutputFile() { DiscardOutputFile(*this); }

Result<> OpenOutputFile(OutputFile& file, const std::string& path) {
  if (path.empty()) return SystemFailure(ENOENT);
  const std::wstring wide = WideFromUtf8(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // A path ending in a separator names a folder: EISDIR if something exists there, ENOENT
  // otherwise.
  if (IsSeparator(path.back())) {
    return SystemFailure(attributes != INVALID_FILE_ATTRIBUTES ? EISDIR : ENOENT);
  }
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return SystemFailure(EISDIR);
    // The destination is never opened, so a device name is refused here rather than written to.
    if (attributes & FILE_ATTRIBUTE_DEVICE) {
      return Fail(kNotARegularFileReason);
    }
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = TemporaryName(path);
    // CREATE_NEW fails when the name exists, so a collision moves on to a new counter value. Share
    // mode 0 keeps others from opening the file while it is written.
    const HANDLE handle = CreateFileW(WideFromUtf8(temporary).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      // If wrapping fails, the handle is still ours, so it is closed and the empty file deleted.
      const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
      if (descriptor < 0) {
        CloseHandle(handle);
        DeleteFileW(WideFromUtf8(temporary).c_str());
        return SystemFailure(EMFILE);
      }
      file.Descriptor = descriptor;
      file.Destination = path;
      file.Temporary = temporary;
      return Done{};
    }
    const DWORD error = GetLastError();
    // Only name collisions are retried, up to 100 times; any other error ends the open.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      return WindowsFailure(error);
    }
  }
  return SystemFailure(EEXIST);
}

Result<> WriteOutput(OutputFile& file, const char* data, std::size_t size) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.Descriptor));
  while (size > 0) {
    // WriteFile takes a 32-bit count, so large buffers go in pieces of at most 2^30 bytes; 3 GiB
    // takes three calls.
    const DWORD chunk = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle, data, chunk, &written, nullptr)) {
      return WindowsFailure(GetLastError());
    }
    // A successful write of zero bytes would otherwise loop forever.
    if (written == 0) return SystemFailure(EIO);
    data += written;
    size -= written;
  }
  return Done{};
}

Result<> FinishOutputFile(OutputFile& file) {
  const int descriptor = file.Descriptor;
  // On the disk before it takes the destination's name (the rename itself
  // is written through), so a power cut never leaves an empty file there.
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)))) {
    const DWORD error = GetLastError();
    DiscardOutputFile(file);
    return WindowsFailure(error);
  }
  // Cleared before closing, so that after a failed close DiscardOutputFile does not close the
  // descriptor again, yet still deletes the temporary.
  file.Descriptor = -1;
  if (_close(descriptor) != 0) {
    const int error = errno;
    DiscardOutputFile(file);
    return SystemFailure(error);
  }
  const std::wstring temporary = WideFromUtf8(file.Temporary);
  const std::wstring destination = WideFromUtf8(file.Destination);
  // The finished file is shown like any other; a replaced one is gone whole.
  SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
  // REPLACE_EXISTING lets the file take an existing destination's place, and WRITE_THROUGH returns
  // only once the move is flushed.
  if (!MoveFileExW(temporary.c_str(), destination.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DiscardOutputFile(file);
    return WindowsFailure(error);
  }
  file.Temporary.clear();
  return Done{};
}

// Each field is reset once handled, so a second call does nothing.
void DiscardOutputFile(OutputFile& file) {
  if (file.Descriptor >= 0) {
    _close(file.Descriptor);
    file.Descriptor = -1;
  }
  if (!file.Temporary.empty()) {
    DeleteFileW(WideFromUtf8(file.Temporary).c_str());
    file.Temporary.clear();
  }
}

}  // namespace telvane
