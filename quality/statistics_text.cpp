/*
 * Formats TakeStatistics and DeviceStatistics into display lines with snprintf. Each optional
 * figure appears either as a number or as a fixed word such as "none" or "not recorded".
 * StatisticsLines puts the take's lines first, followed by each device's lines in the order of
 * stats.Devices.
 */
#include "quality/statistics_text.h"

#include <cstdio>

namespace telvane {

namespace {

template <typename... Args>
std::string Format(const char* format, Args... args) {
  // snprintf truncates output longer than 255 characters and always terminates the buffer.
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

std::string Milliseconds(const std::optional<double>& seconds) {
  // Converts seconds to milliseconds with two decimals, e.g. 0.011111 s becomes "11.11 ms".
  return seconds ? Format("%.2f ms", *seconds * 1000.0) : "none";
}

std::string Rate(const std::optional<double>& rate, const char* missing) {
  // The caller picks the word shown when there is no rate, since a missing stated rate and a
  // missing achieved rate read differently.
  return rate ? Format("%.2f Hz", *rate) : missing;
}

}  // namespace

std::vector<std::string> TakeFigureLines(const TakeStatistics& stats) {
  std::vector<std::string> lines;
  lines.push_back(Format("Duration: %.3f s", stats.Duration));
  lines.push_back(Format("Samples: %lld", static_cast<long long>(stats.Samples)));
  lines.push_back("Rate: stated " + Rate(stats.StatedRate, "not recorded") + ", achieved " +
                  Rate(stats.AchievedRate, "none"));
  // The median, p99 and maximum intervals are shown as one line whenever the median exists.
  if (stats.IntervalP50) {
    lines.push_back("Interval: p50 " + Milliseconds(stats.IntervalP50) + ", p99 " +
                    Milliseconds(stats.IntervalP99) + ", max " + Milliseconds(stats.IntervalMax));
  } else {
    lines.push_back("Interval: none (fewer than two samples)");
  }
  // Without timing the counts read as "not recorded" rather than as zeroes.
  if (stats.TimingRecorded) {
    lines.push_back(Format("Late: %llu, filled late: %llu, missing: %llu",
                           static_cast<unsigned long long>(stats.LateSamples),
                           static_cast<unsigned long long>(stats.FilledSamples),
                           static_cast<unsigned long long>(stats.MissingSamples)));
  } else {
    lines.push_back("Late, filled late and missing: not recorded");
  }
  return lines;
}

std::vector<std::string> DeviceFigureLines(const DeviceStatistics& device) {
  std::vector<std::string> lines;
  // The shares are fractions from 0 to 1 printed as percentages; "%%" prints a literal percent
  // sign.
  lines.push_back(Format("%s: position tracked %.1f%%, orientation tracked %.1f%%",
                         device.Name.c_str(), device.PositionTrackedShare * 100.0,
                         device.OrientationTrackedShare * 100.0));
  lines.push_back(Format("  longest loss: position %.3f s, orientation %.3f s",
                         device.LongestPositionLoss, device.LongestOrientationLoss));
  if (device.Jitter) {
    // Jitter in metres is shown in millimetres, and "span" gets an "s" unless there is exactly
    // one, e.g. "over 2 still spans (3.5 s)".
    lines.push_back(Format("  jitter %.3f mm over %lld still span%s (%.1f s)",
                           *device.Jitter * 1000.0, static_cast<long long>(device.StillSpans),
                           device.StillSpans == 1 ? "" : "s", device.StillSeconds));
  } else {
    lines.push_back("  jitter: no still span");
  }
  lines.push_back(device.LargestSpeed ? Format("  largest speed %.2f m/s", *device.LargestSpeed)
                                      : "  largest speed: not measured");
  return lines;
}

std::vector<std::string> StatisticsLines(const TakeStatistics& stats) {
  std::vector<std::string> lines = TakeFigureLines(stats);
  for (const DeviceStatistics& device : stats.Devices) {
    // Each device adds its heading line followed by its indented lines.
    for (std::string& line : DeviceFigureLines(device)) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace telvane
