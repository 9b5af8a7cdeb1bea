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

// Reads at an offset, leaving the file position alone: one ReadFile with the
// offset in its OVERLAPPED record.
#include <io.h>

#include <cerrno>

inline long long pread(int fd, void* data, unsigned long long size, long long offset) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFull);
  at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
  DWORD got = 0;
  const DWORD asked = size > 0x40000000ull ? 0x40000000u : static_cast<DWORD>(size);
  if (!ReadFile(handle, data, asked, &got, &at)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    errno = EIO;
    return -1;
  }
  return static_cast<long long>(got);
}
