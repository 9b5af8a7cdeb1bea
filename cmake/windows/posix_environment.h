// setenv, unsetenv and mkdtemp, which the Windows C library spells
// differently or lacks. Included first in every source of the cross build.
#pragma once

#ifdef __cplusplus
#include <direct.h>
#include <io.h>

#include <cstdlib>
#include <cstring>

inline int setenv(const char* name, const char* value, int replace) {
  if (!replace && std::getenv(name) != nullptr) return 0;
  return _putenv_s(name, value);
}

inline int unsetenv(const char* name) { return _putenv_s(name, ""); }

inline char* mkdtemp(char* pattern) {
  const std::size_t length = std::strlen(pattern);
  char* const saved = static_cast<char*>(std::malloc(length + 1));
  if (saved == nullptr) return nullptr;
  std::memcpy(saved, pattern, length + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::memcpy(pattern, saved, length + 1);
    if (_mktemp_s(pattern, length + 1) != 0) break;
    if (_mkdir(pattern) == 0) {
      std::free(saved);
      return pattern;
    }
  }
  std::free(saved);
  return nullptr;
}
#endif
