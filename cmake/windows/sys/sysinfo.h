// The machine's memory, as GlobalMemoryStatusEx gives it (the page file
// counts as swap).
#pragma once

#include <windows.h>

struct sysinfo {
  unsigned long long totalram = 0;
  unsigned long long totalswap = 0;
  unsigned int mem_unit = 1;
};

inline int sysinfo(struct sysinfo* info) {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return -1;
  info->totalram = status.ullTotalPhys;
  info->totalswap = status.ullTotalPageFile > status.ullTotalPhys
                        ? status.ullTotalPageFile - status.ullTotalPhys
                        : 0;
  info->mem_unit = 1;
  return 0;
}
