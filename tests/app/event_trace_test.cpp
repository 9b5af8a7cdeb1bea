/*
 * Checks that WriteEventNumber writes each SDL event type as a decimal number and a newline, by
 * reading the temporary file back whole.
 */
#include "app/shell/event_trace.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace telvane {

TEST(EventTrace, OneDecimalNumberPerLine) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  for (uint32_t type : {uint32_t{SDL_WINDOWEVENT}, uint32_t{SDL_MOUSEMOTION}, uint32_t{SDL_QUIT},
                        uint32_t{SDL_USEREVENT}, uint32_t{0xFFFFFFFFu}}) {
    WriteEventNumber(file, type);
  }
  std::rewind(file);
  std::string text;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
  std::fclose(file);
  // The largest 32-bit type prints as 4294967295 rather than a negative number, so the value is
  // written unsigned.
  EXPECT_EQ(text, "512\n1024\n256\n32768\n4294967295\n");
}

}  // namespace telvane
