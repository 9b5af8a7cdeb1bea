/*
 * Ties the Windows performance counter to XrTime: names the extension and its conversion function,
 * and OpenXrNow converts the counter's current value through the function loaded into
 * state.Xr.ConvertClockToTime.
 */
#include "runtime/openxr/openxr_clock.h"

#include <unknwn.h>  // IUnknown, which the Windows part of openxr_platform.h names
#include <windows.h>

#include "runtime/openxr/openxr_link_state.h"

#define XR_USE_PLATFORM_WIN32
#include <openxr/openxr_platform.h>

namespace telvane {

const char* OpenXrClockExtension() {
  return XR_KHR_WIN32_CONVERT_PERFORMANCE_COUNTER_TIME_EXTENSION_NAME;
}

const char* OpenXrClockFunction() { return "xrConvertWin32PerformanceCounterToTimeKHR"; }

XrTime OpenXrNow(OpenXrLinkState& state) {
  // Returns 0, which callers read as no time, without an instance or loaded function or when
  // conversion fails.
  if (state.Instance == XR_NULL_HANDLE || state.Xr.ConvertClockToTime == nullptr) return 0;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const auto convert =
      reinterpret_cast<PFN_xrConvertWin32PerformanceCounterToTimeKHR>(state.Xr.ConvertClockToTime);
  XrTime time = 0;
  if (!CheckOpenXrResult(state, convert(state.Instance, &now, &time))) return 0;
  return time;
}

}  // namespace telvane
