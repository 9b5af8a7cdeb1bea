// A thread's scheduling priority: a positive nice value lowers the calling
// thread's priority below the frame loop's.
#pragma once

#include <windows.h>

#define PRIO_PROCESS 0
typedef unsigned int id_t;

inline id_t gettid() { return static_cast<id_t>(GetCurrentThreadId()); }

inline int setpriority(int, id_t, int niceness) {
  return SetThreadPriority(GetCurrentThread(),
                           niceness > 0 ? THREAD_PRIORITY_BELOW_NORMAL : THREAD_PRIORITY_NORMAL)
             ? 0
             : -1;
}
