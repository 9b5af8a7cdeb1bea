// The devices beyond the runtime's published operations: trackers, hand
// joints and eye gaze, read from the active link when it offers them.
#pragma once

#include "records/tracked_devices.h"

namespace telvane {

// Fills readings with what the active link tracks at absTime on the runtime's
// clock (0: the newest). A link without extra devices leaves every count 0.
void ReadTrackedDevices(ovrSession session, double absTime, DeviceReadings& readings);

}  // namespace telvane
