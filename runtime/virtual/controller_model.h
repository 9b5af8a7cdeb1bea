// The virtual controllers' inputs: what a hand does with the Touch
// controllers and the remote over time, and how the runtime filters it.
#pragma once

#include <cstdint>

#include "records/ovr_records.h"

namespace telvane {

// Both Touch controllers at the given clock (left in entry 0, right in 1):
// buttons, touch sensors and the nine analogue members. ControllerType and
// TimeInSeconds are left to the caller. With moving false, the state of
// clock 0.
ovrInputState TouchInputAt(double seconds, bool moving);

// The remote's buttons: now and then one of its six buttons is pressed for
// a moment.
uint32_t RemoteButtonsAt(double seconds, bool moving);

// The runtime's filters. Raw is what the sensor reads (a resting trigger
// reads slightly above zero, a pressed one slightly above one, a resting
// stick drifts off centre); NoDeadzone clamps it to the valid range;
// the filtered value also removes the dead zone and rescales what remains to
// the full range.
inline constexpr float kTriggerDeadzone = 0.1f;
inline constexpr float kThumbstickDeadzone = 0.2f;
float TriggerNoDeadzone(float raw);
float TriggerFiltered(float raw);
ovrVector2f ThumbstickNoDeadzone(ovrVector2f raw);
ovrVector2f ThumbstickFiltered(ovrVector2f raw);

}  // namespace telvane
