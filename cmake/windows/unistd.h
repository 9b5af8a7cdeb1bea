// The page size, from the system's description.
#pragma once

#include_next <unistd.h>

#include <windows.h>

#ifndef _SC_PAGESIZE
#define _SC_PAGESIZE 30
#endif

inline long sysconf(int) {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return static_cast<long>(info.dwPageSize);
}
