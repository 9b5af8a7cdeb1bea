// The stated capture rate: samples per second on a fixed grid, or one sample
// per drawn frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace telvane {

// A rate of 0 stands for "Every frame".
inline constexpr double kEveryFrame = 0.0;
// The grid serves rates from one sample a second (so that every wait on it
// is short) to a thousand.
inline constexpr double kMinCaptureRate = 1.0;
inline constexpr double kMaxCaptureRate = 1000.0;
// The choices the Playback window offers, "Every frame" first.
inline constexpr double kCaptureRateChoices[] = {kEveryFrame, 60, 72, 90, 120, 144, 250, 500, 1000};
// Used when the headset states no usable refresh rate.
inline constexpr double kFallbackCaptureRate = 90.0;

// The line printed when --rate cannot be used.
inline constexpr const char* kRateAllowedText =
    "--rate takes a number of samples per second from 1 to 1000, such as 60, 72, 90, "
    "120, 144, 250, 500 or 1000";

// The rate in text (a decimal number), or nothing when it is not a number
// from kMinCaptureRate to kMaxCaptureRate.
std::optional<double> ParseCaptureRate(std::string_view text);

// The default rate for a headset: its refresh rate, rounded to a whole number
// of samples per second, when that is a usable rate; otherwise
// kFallbackCaptureRate.
double DefaultCaptureRate(float displayRefreshRate);

// "Every frame" or "<N> Hz".
std::string CaptureRateText(double rate);

}  // namespace telvane
