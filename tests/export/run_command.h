// Running an outside tool (a validator, a reader) from a test.
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace telvane {

struct CommandResult {
  int Status = -1;
  std::string Output;  // standard output and standard error
};

// Runs a command line built only from fixed tool paths and files the test
// created; every argument is single-quoted (see Quoted).
inline CommandResult RunCommand(const std::string& commandLine) {
  CommandResult result;
  FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> chunk;
  std::size_t got;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
    result.Output.append(chunk.data(), got);
  }
  result.Status = ::pclose(pipe);
  return result;
}

inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace telvane
