// The timer slack of a thread: on Windows the system timer's resolution,
// which one millisecond makes as fine as sleeps can be.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <timeapi.h>

#define PR_SET_TIMERSLACK 29

inline int prctl(int option, unsigned long, unsigned long, unsigned long, unsigned long) {
  if (option == PR_SET_TIMERSLACK) return timeBeginPeriod(1) == TIMERR_NOERROR ? 0 : -1;
  return 0;
}
