#include "app/shell/shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace telvane {

// SDL's dummy video driver has no OpenGL: the window cannot be created, and
// the program must end with code 1 and one line saying why.
TEST(Shell, WindowWithoutOpenGlEndsWithCodeOne) {
  const char* previous = std::getenv("SDL_VIDEODRIVER");
  const std::string saved = previous != nullptr ? previous : "";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  testing::internal::CaptureStderr();
  const int code = RunShell(ShellOptions{});
  const std::string err = testing::internal::GetCapturedStderr();
  if (previous != nullptr) {
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_VIDEODRIVER");
  }
  EXPECT_EQ(code, 1);
  EXPECT_EQ(err.rfind("telvane: cannot create the window: ", 0), 0u) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

}  // namespace telvane
