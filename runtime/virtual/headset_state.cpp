/*
 * Holds the single process-wide state object, which a function-local static creates on first use.
 * The clock and the session checks read from that object. RuntimeClock prefers the fixed clock
 * when one is set. A session counts as live only if it matches the one handle while the runtime is
 * initialised and the session open.
 */
#include "runtime/virtual/headset_state.h"

namespace telvane {

namespace {

// The session handle points at this object; its contents are never used.
struct SessionToken {
  char Unused = 0;
} gSessionToken;

}  // namespace

VirtualHeadsetState& HeadsetState() {
  static VirtualHeadsetState state;
  return state;
}

double RuntimeClock() {
  const VirtualHeadsetState& state = HeadsetState();
  if (state.FixedClock) return *state.FixedClock;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - state.ClockStart;
  return elapsed.count();
}

// Every call returns the same address, so handles from different calls compare equal.
ovrSession SessionHandle() { return reinterpret_cast<ovrSession>(&gSessionToken); }

bool IsLiveSession(ovrSession session) {
  const VirtualHeadsetState& state = HeadsetState();
  return session != nullptr && session == SessionHandle() && state.Initialized && state.SessionOpen;
}

}  // namespace telvane
