/*
 * Ties CLOCK_MONOTONIC to XrTime: names the extension and its function, and OpenXrNow converts the
 * clock's current reading through the loaded function.
 */
#include "runtime/openxr/openxr_clock.h"

#include <time.h>

#include "runtime/openxr/openxr_link_state.h"

#define XR_USE_TIMESPEC
#include <openxr/openxr_platform.h>

namespace telvane {

const char* OpenXrClockExtension() { return XR_KHR_CONVERT_TIMESPEC_TIME_EXTENSION_NAME; }

const char* OpenXrClockFunction() { return "xrConvertTimespecTimeToTimeKHR"; }

XrTime OpenXrNow(OpenXrLinkState& state) {
  // 0 means no time: no instance, no loaded function, or a failed conversion.
  if (state.Instance == XR_NULL_HANDLE || state.Xr.ConvertClockToTime == nullptr) return 0;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto convert =
      reinterpret_cast<PFN_xrConvertTimespecTimeToTimeKHR>(state.Xr.ConvertClockToTime);
  XrTime time = 0;
  if (!CheckOpenXrResult(state, convert(state.Instance, &now, &time))) return 0;
  return time;
}

}  // namespace telvane
