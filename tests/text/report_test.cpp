#include "text/report.h"

#include <gtest/gtest.h>

#include <string>

namespace telvane {
namespace {

// Whatever a message quotes, the user gets one printable line with the
// program's prefix.
TEST(ReportLine, IsOnePrintableLineWithThePrefix) {
  struct Case {
    std::string Line;
    std::string Expected;
  };
  const Case cases[] = {
      {"cannot start the runtime link", "telvane: cannot start the runtime link\n"},
      // A damaged take's own bytes inside a database message.
      {"t.telvane is a damaged recording (bad\n\n\x1b[2J)",
       "telvane: t.telvane is a damaged recording (bad\\n\\n\\x1b[2J)\n"},
      {std::string("nul \0 and \xff", 11), "telvane: nul \\x00 and \\xff\n"},
      {"", "telvane: \n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReportLine(c.Line), c.Expected);
}

TEST(ReportLine, CutsAnEndlessLineButKeepsItsStart) {
  const std::string line = ReportLine("path " + std::string(100000, '\n'));
  EXPECT_EQ(line.rfind("telvane: path \\n", 0), 0u);
  EXPECT_LT(line.size(), 2100u);
  EXPECT_EQ(line.substr(line.size() - 4), "...\n");
  EXPECT_EQ(line.find('\n'), line.size() - 1);
}

}  // namespace
}  // namespace telvane
