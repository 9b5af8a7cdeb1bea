// Opens the virtual headset for a test the way the program does at start.
#pragma once

#include <optional>

#include "runtime/ovr_api.h"
#include "runtime/virtual/virtual_headset.h"

namespace telvane {

// Takes the scenario and, when given, a fixed runtime clock, initialises the
// runtime and creates a session. Returns the session; null when the runtime
// could not be initialised or yielded no session.
ovrSession OpenVirtualSession(const VirtualHeadsetScenario& scenario,
                              std::optional<double> clock = std::nullopt);

// Destroys the session (null is fine), shuts the runtime down and puts the
// virtual headset back to its defaults and the real clock.
void CloseVirtualSession(ovrSession& session);

}  // namespace telvane
