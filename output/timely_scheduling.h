// Asks the scheduler to run the calling thread ahead of ordinary work, for
// threads that must act at given times (feeding a take at its own timing):
// first-in-first-out real-time scheduling at a low priority, where the system
// allows it (root, or an RLIMIT_RTPRIO of at least kTimelyPriority).
// Elsewhere nothing changes and a busy machine may wake the thread late.
#pragma once

namespace telvane {

inline constexpr int kTimelyPriority = 10;

// True when the thread now runs with real-time priority.
bool RequestTimelyScheduling();

}  // namespace telvane
