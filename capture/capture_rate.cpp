/*
 * Turns a command-line text or a headset's refresh rate into a capture rate, and a rate back into
 * text for display. A rate from text must lie from kMinCaptureRate to kMaxCaptureRate.
 */
#include "capture/capture_rate.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace telvane {

std::optional<double> ParseCaptureRate(std::string_view text) {
  // Decimal only, as every number of the command line: no blanks, no sign
  // but "-", no hexadecimal.
  double rate = 0.0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, rate);
  // An empty text or any trailing character, as in "90Hz", fails here.
  if (error != std::errc() || stop != end) return std::nullopt;
  if (!std::isfinite(rate) || rate < kMinCaptureRate || rate > kMaxCaptureRate) return std::nullopt;
  return rate;
}

double DefaultCaptureRate(float displayRefreshRate) {
  // A refresh rate of 89.9 rounds to 90. Anything below 0.5 rounds to 0 and takes the fallback.
  const double rate = std::round(static_cast<double>(displayRefreshRate));
  if (!std::isfinite(rate) || rate < 1.0 || rate > kMaxCaptureRate) return kFallbackCaptureRate;
  return rate;
}

std::string CaptureRateText(double rate) {
  // kEveryFrame is exactly 0, so an exact comparison is enough. "%g" shows 90 as "90 Hz" and 72.5
  // as "72.5 Hz".
  if (rate == kEveryFrame) return "Every frame";
  char text[32];
  std::snprintf(text, sizeof(text), "%g Hz", rate);
  return text;
}

}  // namespace telvane
