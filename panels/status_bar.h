// The status bar along the bottom of the main window: the runtime link and
// its version, the capture rate achieved, what the transport does (with the
// take being written and its size) and the samples missing from the
// recording.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/sample_timing.h"

namespace telvane {

inline constexpr const char* kStatusBarName = "##StatusBar";

struct StatusFacts {
  std::string LinkTitle;  // "virtual headset", "OpenXR"
  std::string RuntimeVersion;
  bool RuntimeLost = false;
  double AskedRate = 0.0;              // kEveryFrame: one sample per drawn frame
  std::optional<double> AchievedRate;  // unset until measured
  std::string Transport;               // the transport's state word
  std::string TakePath;                // the take being written, if any
  int64_t TakeBytes = 0;
  // Why the latest take stopped being kept on disk, as one line; empty: it
  // was not.
  std::string TakeProblem;
  bool HasTiming = false;  // Timing describes the recording in memory
  TimingCounts Timing;
};

// The bar's texts, one per fact, in order.
std::vector<std::string> StatusItems(const StatusFacts& facts);

// "512 B", "12.3 KB", "4.5 MB", "1.2 GB" (powers of 1024).
std::string ByteSizeText(int64_t bytes);

// The bar's height for items wrapped at width: every text is shown whole.
float StatusBarHeight(const std::vector<std::string>& items, float width);

// Draws the bar; the items wrap where they do not fit on one line, and
// hovering shows them one per line.
void DrawStatusBar(const std::vector<std::string>& items);

}  // namespace telvane
