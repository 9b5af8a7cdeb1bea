// The output side of the COLLADA writer: a file written one whole line at a
// time. Each line is built in a growable buffer, ended with CR LF and handed
// to the system in one write, so every line reaches the file as soon as it is
// complete. The first failure stops all further output and is kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/unbuffered_file.h"

namespace telvane {

struct ColladaStream {
  UnbufferedFile File;
  std::string Error;       // the system's reason for the first failure, empty while all is well
  std::vector<char> Line;  // the line being built: its first Used bytes
  size_t Used = 0;

  bool Failed() const { return !Error.empty(); }

  // Makes room for at least extra more bytes and returns where they start.
  char* Reserve(size_t extra);

  void Put(std::string_view text);
  void PutNumber(double value);  // printf %g style, COLLADA spelling of non-finite values
  void PutNumber(float value);   // the same for the double the float widens to
  void PutCount(int32_t value);

  // Appends CR LF and writes the line out.
  void EndLine();
  // Put(text) and EndLine() in one.
  void WriteLine(std::string_view text);
};

// Creates or truncates the file at path for writing. On failure the stream
// holds the error and writes nothing.
void OpenColladaStream(ColladaStream& stream, const std::string& path);

// Closes the file; a failing close counts as a failure of the stream.
void CloseColladaStream(ColladaStream& stream);

}  // namespace telvane
