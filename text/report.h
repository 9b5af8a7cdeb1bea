// The one way the program speaks to its user on the terminal: one line that
// starts with the program's name, whatever the text quotes from outside (a
// path, a scenario's bytes, a take's damaged contents).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace telvane {

// "telvane: " and line, made printable (see PrintableLine), then a newline.
std::string ReportLine(std::string_view line);

// Writes ReportLine(line) to `to` (standard error unless given) at once.
void Report(std::string_view line, std::FILE* to = stderr);

}  // namespace telvane
