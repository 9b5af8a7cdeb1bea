// How the C library's allocator treats memory freed by the graphics driver.
#pragma once

namespace telvane {

// Keeps freed heap memory for reuse instead of handing it back to the system
// between frames. Call once at start-up, before any window or thread exists.
void KeepFreedHeapMemory();

}  // namespace telvane
