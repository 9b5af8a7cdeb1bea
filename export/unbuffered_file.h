// A file written straight through its descriptor: every successful Write has
// handed all its bytes to the system before it returns, so nothing waits in a
// buffer of ours. Failures carry the system's reason (strerror of errno).
#pragma once

#include <cstddef>
#include <string>

namespace telvane {

struct UnbufferedFile {
  int Descriptor = -1;

  UnbufferedFile() = default;
  UnbufferedFile(const UnbufferedFile&) = delete;
  UnbufferedFile& operator=(const UnbufferedFile&) = delete;
  // Closes a file still open (a way out after an error); that close's result
  // is not needed because the first error has already been reported.
  ~UnbufferedFile();
};

// Creates the file or truncates it to zero length, for writing only. No lock
// is taken: other processes keep full access while it is open.
bool OpenForWriting(UnbufferedFile& file, const std::string& path, std::string& reason);

// Writes all size bytes, going on after partial writes and interruptions.
bool WriteAll(UnbufferedFile& file, const char* data, std::size_t size, std::string& reason);

// Closes the file; a failing close (delayed write errors on some file
// systems) is an error like any other.
bool Close(UnbufferedFile& file, std::string& reason);

}  // namespace telvane
