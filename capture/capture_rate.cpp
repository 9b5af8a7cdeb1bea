#include "capture/capture_rate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace telvane {

std::optional<double> ParseCaptureRate(std::string_view text) {
  const std::string copy(text);
  if (copy.empty()) return std::nullopt;
  char* end = nullptr;
  const double rate = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  if (!std::isfinite(rate) || rate <= 0.0 || rate > kMaxCaptureRate) return std::nullopt;
  return rate;
}

double DefaultCaptureRate(float displayRefreshRate) {
  const double rate = std::round(static_cast<double>(displayRefreshRate));
  if (!std::isfinite(rate) || rate < 1.0 || rate > kMaxCaptureRate) return kFallbackCaptureRate;
  return rate;
}

std::string CaptureRateText(double rate) {
  if (rate == kEveryFrame) return "Every frame";
  char text[32];
  std::snprintf(text, sizeof(text), "%g Hz", rate);
  return text;
}

}  // namespace telvane
