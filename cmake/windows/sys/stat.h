// mkdir takes no permissions on Windows: a folder inherits its parent's. An
// existing folder, or a drive's root, is reported as existing.
#pragma once

#include <direct.h>
#include <errno.h>
#include_next <sys/stat.h>
#include <windows.h>

inline int mkdir(const char* path, unsigned int) {
  if (_mkdir(path) == 0) return 0;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) errno = EEXIST;
  return -1;
}

// The program follows no symbolic links on Windows: lstat is stat.
#ifndef S_ISLNK
#define S_ISLNK(m) 0
#endif
inline int lstat(const char* path, struct stat* status) { return stat(path, status); }
