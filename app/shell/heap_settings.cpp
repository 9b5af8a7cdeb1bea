#include "app/shell/heap_settings.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace telvane {

namespace {

// Larger than the driver's copies of one frame (a few MiB at most), far below
// a recording (hundreds of MiB), which keeps its own pages.
constexpr int kKeptHeapBytes = 64 << 20;
constexpr int kOwnPagesFrom = 32 << 20;

}  // namespace

void KeepFreedHeapMemory() {
#if defined(__GLIBC__)
  // A software OpenGL driver builds every frame from scratch in the heap: it
  // allocates its binned command blocks (64 KiB each) and its copies of the
  // vertex and index buffers, then frees them all when the frame is
  // presented. With glibc's defaults, a frame whose blocks leave more than
  // the trim threshold (128 KiB, or twice the adaptive mmap threshold) free
  // at the top of the heap makes free() return that memory to the system,
  // and the next frame faults every page of it in again: page faults and
  // brk calls on every frame, for a cost that grows with what the windows
  // draw. Keeping up to kKeptHeapBytes free lets each frame reuse the pages
  // of the one before. Fixing the thresholds also stops glibc from adapting
  // the mmap threshold, so it is set as well: blocks below kOwnPagesFrom
  // come from the heap (and are kept), larger ones, such as a recording,
  // still get pages of their own that go back to the system when freed.
  mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
  mallopt(M_TRIM_THRESHOLD, kKeptHeapBytes);
#endif
}

}  // namespace telvane
