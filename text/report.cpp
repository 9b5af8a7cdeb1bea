#include "text/report.h"

#include "text/printable_text.h"

namespace telvane {

namespace {

// Long enough for a message that quotes a long path in full.
constexpr std::size_t kLongestLine = 2000;

}  // namespace

std::string ReportLine(std::string_view line) {
  return "telvane: " + PrintableLine(line, kLongestLine) + "\n";
}

void Report(std::string_view line, std::FILE* to) {
  const std::string text = ReportLine(line);
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}

}  // namespace telvane
