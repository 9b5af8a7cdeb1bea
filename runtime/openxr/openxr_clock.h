// The system clock the link relates to the runtime's: CLOCK_MONOTONIC through
// XR_KHR_convert_timespec_time on POSIX systems, the performance counter
// through XR_KHR_win32_convert_performance_counter_time on Windows. Each
// system's file also defines OpenXrNow (openxr_link_state.h) with it.
#pragma once

namespace telvane {

// The extension the runtime must offer, and its function from that clock to
// XrTime.
const char* OpenXrClockExtension();
const char* OpenXrClockFunction();

}  // namespace telvane
