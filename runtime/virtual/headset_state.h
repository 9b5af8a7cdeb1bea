// The virtual headset's process-wide state: the active scenario, the clock,
// the session and the integer properties. The runtime is single-threaded, as
// its one caller is.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "runtime/virtual/virtual_headset.h"

namespace telvane {

struct VirtualHeadsetState {
  VirtualHeadsetScenario Scenario;
  bool ScenarioSetByCaller = false;  // then ovr_Initialize keeps Scenario
  std::optional<double> FixedClock;
  std::chrono::steady_clock::time_point ClockStart = std::chrono::steady_clock::now();
  bool Initialized = false;
  bool SessionOpen = false;
  int HudMode = 0;
  std::map<std::string, int, std::less<>>
      OtherProperties;  // integer properties besides the HUD mode
  // Why the last ovr_Initialize failed; empty after one that succeeded.
  ovrResult LastResult = ovrSuccess;
  std::string LastError;
};

VirtualHeadsetState& HeadsetState();

// Seconds on the runtime clock: the fixed clock if set, else real time since
// the last ovr_Initialize (or since the process started).
double RuntimeClock();

// The handle of the one session the virtual headset offers.
ovrSession SessionHandle();

// Whether `session` is the open session of an initialised runtime.
bool IsLiveSession(ovrSession session);

}  // namespace telvane
