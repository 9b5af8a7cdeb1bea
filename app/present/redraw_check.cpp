/*
 * Checks partial redraws against whole ones for a test. KeepWholeFrame copies each draw list's
 * commands and indices before the frame is cut down to the damaged rectangles. After the partial
 * draw, CompareWithWholeFrame reads the back buffer, swaps the kept lists back in, redraws
 * everything and reads again, counting a mismatch when any byte differs. The counts go to the
 * configured path and the whole picture to a PPM beside it.
 */
#include "app/present/redraw_check.h"

#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>

#include <cstdio>
#include <cstdlib>

namespace telvane {

namespace {

void ReadPixels(int width, int height, std::vector<uint8_t>& pixels) {
  pixels.resize(static_cast<std::size_t>(width) * height * 4);
  // Pack alignment 1 keeps rows tightly packed, matching the buffer size of width * height * 4.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

// A binary PPM of RGBA pixels read bottom row first. Written beside and
// renamed into place, so that a test waiting for the file never reads half
// of it.
void WriteImage(const std::string& path, const std::vector<uint8_t>& pixels, int width,
                int height) {
  const std::string part = path + ".part";
  std::FILE* file = std::fopen(part.c_str(), "wb");
  if (file == nullptr) return;
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  std::vector<uint8_t> row(static_cast<std::size_t>(width) * 3);
  // Rows are written from the last one read to the first, turning the bottom-up read into PPM's
  // top-down order.
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* from = pixels.data() + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      row[3 * x] = from[4 * x];
      row[3 * x + 1] = from[4 * x + 1];
      row[3 * x + 2] = from[4 * x + 2];
    }
    std::fwrite(row.data(), 1, row.size(), file);
  }
  std::fclose(file);
  // Windows' rename does not replace a file that exists.
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    // When the rename fails because the target exists, the target is removed and the rename is
    // tried once more.
    std::remove(path.c_str());
    std::rename(part.c_str(), path.c_str());
  }
}

}  // namespace

RedrawCheck CreateRedrawCheck() {
  RedrawCheck check;
  const char* path = std::getenv(kRedrawCheckEnvVar);
  if (path == nullptr || path[0] == '\0') return check;
  check.Path = path;
  check.Enabled = true;
  return check;
}

void KeepWholeFrame(RedrawCheck& check, const ImDrawData& frame) {
  const auto lists = static_cast<std::size_t>(frame.CmdListsCount);
  check.Commands.resize(lists);
  check.Indices.resize(lists);
  for (std::size_t l = 0; l < lists; ++l) {
    check.Commands[l] = frame.CmdLists[l]->CmdBuffer;
    check.Indices[l] = frame.CmdLists[l]->IdxBuffer;
  }
}

void CompareWithWholeFrame(RedrawCheck& check, ImDrawData& frame, const float clearColour[4],
                           int width, int height) {
  ReadPixels(width, height, check.Partial);
  for (int l = 0; l < frame.CmdListsCount; ++l) {
    // This swaps rather than copies: the frame gets back its whole lists, and the kept vectors
    // hold the trimmed ones until the next KeepWholeFrame.
    frame.CmdLists[l]->CmdBuffer.swap(check.Commands[static_cast<std::size_t>(l)]);
    frame.CmdLists[l]->IdxBuffer.swap(check.Indices[static_cast<std::size_t>(l)]);
  }
  glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(&frame);
  ReadPixels(width, height, check.Whole);
  ++check.Frames;
  if (check.Partial != check.Whole) ++check.Mismatches;
  if (std::FILE* file = std::fopen(check.Path.c_str(), "w")) {
    std::fprintf(file, "frames %lld\nmismatches %lld\n", check.Frames, check.Mismatches);
    std::fclose(file);
  }
  WriteImage(check.Path + ".ppm", check.Whole, width, height);
}

}  // namespace telvane
