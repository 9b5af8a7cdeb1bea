// The virtual headset's implementations of the runtime operations, which
// its link record (VirtualRuntimeLink) hands to the dispatch.
#pragma once

#include "records/tracked_devices.h"
#include "runtime/ovr_operations.h"

namespace telvane::virtual_headset {

TELVANE_OVR_OPERATIONS(TELVANE_DECLARE_LINK_OPERATION)

// The trackers, hand joints and gaze of the scenario at absTime.
void ReadDevices(ovrSession session, double absTime, DeviceReadings* readings);

}  // namespace telvane::virtual_headset
