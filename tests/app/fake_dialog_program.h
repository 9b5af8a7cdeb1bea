// A stand-in for the desktop's dialog programs: a small script, placed in a
// temporary directory, that records its arguments and answers as told.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace telvane {

class FakeDialogProgram {
 public:
  FakeDialogProgram() : folder_("telvane-dialog"), directory_(folder_.Path.string()) {}

  // Installs an executable called name that writes output to its standard
  // output after `delay` (a sleep(1) duration; empty: none) and exits with
  // status.
  void Install(const std::string& name, const std::string& output, int status,
               const std::string& delay = "") {
    const std::string path = directory_ + "/" + name;
    std::ofstream script(path, std::ios::trunc);
    script << "#!/bin/sh\n"
           << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$(dirname \"$0\")/arguments\"\n";
    if (!delay.empty()) script << "sleep " << delay << "\n";
    script << "printf '%s' '" << output << "'\n"
           << "exit " << status << "\n";
    script.close();
    chmod(path.c_str(), 0755);
  }

  // The directory to use as the search path.
  const std::string& Directory() const { return directory_; }

  // The arguments of the last run after the program's name.
  std::vector<std::string> LastArguments() const {
    std::ifstream file(directory_ + "/arguments", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(file, argument, '\0')) arguments.push_back(argument);
    return arguments;
  }

  bool Ran() const { return std::filesystem::exists(directory_ + "/arguments"); }

 private:
  TempFolder folder_;
  std::string directory_;
};

}  // namespace telvane
