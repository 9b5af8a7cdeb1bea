// For tests of partial redrawing: with TELVANE_REDRAW_CHECK=<file>, every
// partially drawn frame is read back, then drawn again whole into the same
// back buffer and read back again, and the two are compared pixel by pixel;
// the file then holds "frames <compared>\nmismatches <frames that differed>\n"
// and <file>.ppm the last frame drawn whole, rows from the top.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

namespace telvane {

inline constexpr const char* kRedrawCheckEnvVar = "TELVANE_REDRAW_CHECK";

struct RedrawCheck {
  bool Enabled = false;
  std::string Path;
  std::vector<ImVector<ImDrawCmd>> Commands;  // the whole frame's, per draw list
  std::vector<ImVector<ImDrawIdx>> Indices;
  std::vector<uint8_t> Whole;
  std::vector<uint8_t> Partial;
  long long Frames = 0;
  long long Mismatches = 0;
};

// Enabled when the variable names a file.
RedrawCheck CreateRedrawCheck();

// Keeps the whole frame's commands and indices before they are cut down.
void KeepWholeFrame(RedrawCheck& check, const ImDrawData& frame);

// With the partial frame drawn in the back buffer: reads it, puts the whole
// frame back, draws it whole, reads that, compares and rewrites the file.
void CompareWithWholeFrame(RedrawCheck& check, ImDrawData& frame, const float clearColour[4],
                           int width, int height);

}  // namespace telvane
