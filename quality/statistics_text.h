// The tracking figures as lines of text, for the Playback window and
// "telvane info".
#pragma once

#include <string>
#include <vector>

#include "quality/take_statistics.h"

namespace telvane {

// The take's figures: duration, samples, rates, intervals, timing counts.
std::vector<std::string> TakeFigureLines(const TakeStatistics& stats);

// One device's figures: a heading line ("Head: ...") and indented lines.
std::vector<std::string> DeviceFigureLines(const DeviceStatistics& device);

// Both, every device after the take's figures.
std::vector<std::string> StatisticsLines(const TakeStatistics& stats);

}  // namespace telvane
