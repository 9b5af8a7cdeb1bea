#include "app/jobs/open_take_request.h"

#include <gtest/gtest.h>

namespace telvane {
namespace {

// A take's name proposed as an export's file name stays in the folder chosen.
TEST(TakeOpening, NamesBecomeFileNamesWithoutSeparators) {
  const struct {
    const char* Name;
    const char* File;
  } cases[] = {
      {"Walk to the door", "Walk to the door"},
      {"a/b\\c", "a_b_c"},
      {"two\nlines\x7f", "two_lines_"},
      {"..", "recording"},
      {".", "recording"},
      {"", "recording"},
      {"café", "café"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileNameOf(c.Name), c.File) << c.Name;
}

}  // namespace
}  // namespace telvane
