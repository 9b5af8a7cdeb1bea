// Anonymous memory maps as Windows reserves and commits address space:
// PROT_NONE maps reserve, mprotect commits (the pages read as zero until
// written), munmap releases the whole range.
#pragma once

#include <windows.h>

#include <cstddef>

#define PROT_NONE 0
#define PROT_READ 1
#define PROT_WRITE 2
#define MAP_PRIVATE 0x02
#define MAP_ANONYMOUS 0x20
#define MAP_NORESERVE 0x4000
#define MAP_FAILED (reinterpret_cast<void*>(-1))
#define MADV_HUGEPAGE 14
#define MADV_POPULATE_WRITE 23

inline void* mmap(void*, std::size_t length, int protection, int, int, long) {
  const DWORD type = protection == PROT_NONE ? MEM_RESERVE : (MEM_RESERVE | MEM_COMMIT);
  const DWORD access = protection == PROT_NONE ? PAGE_NOACCESS : PAGE_READWRITE;
  void* range = VirtualAlloc(nullptr, length, type, access);
  return range == nullptr ? MAP_FAILED : range;
}

inline int mprotect(void* start, std::size_t length, int protection) {
  if (protection == PROT_NONE) return VirtualFree(start, length, MEM_DECOMMIT) ? 0 : -1;
  return VirtualAlloc(start, length, MEM_COMMIT, PAGE_READWRITE) != nullptr ? 0 : -1;
}

inline int munmap(void* start, std::size_t) { return VirtualFree(start, 0, MEM_RELEASE) ? 0 : -1; }

inline int madvise(void*, std::size_t, int) { return 0; }  // only advice
