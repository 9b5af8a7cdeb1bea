// The test and scenario seam of the virtual headset.
#include "runtime/virtual/headset_state.h"
#include "runtime/virtual/virtual_headset.h"

namespace telvane {

// The HUD mode restarts from the new scenario's initial value, discarding any mode set earlier.
void SetVirtualHeadsetScenario(const VirtualHeadsetScenario& scenario) {
  VirtualHeadsetState& state = HeadsetState();
  state.Scenario = scenario;
  state.ScenarioSetByCaller = true;
  state.HudMode = scenario.InitialHudMode;
}

// Restores the default scenario and clears the caller flag; the fixed clock is left as it is.
void ResetVirtualHeadset() {
  VirtualHeadsetState& state = HeadsetState();
  state.Scenario = VirtualHeadsetScenario{};
  state.ScenarioSetByCaller = false;
  state.HudMode = state.Scenario.InitialHudMode;
}

// Passing std::nullopt returns RuntimeClock to real time.
void SetVirtualHeadsetClock(std::optional<double> seconds) { HeadsetState().FixedClock = seconds; }

}  // namespace telvane
