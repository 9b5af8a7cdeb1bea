// The OpenXR link's implementations of the runtime operations, which its
// link record (OpenXrRuntimeLink) hands to the dispatch: the session's life
// in openxr_session.cpp, the queries in openxr_ops.cpp.
#pragma once

#include "records/tracked_devices.h"
#include "runtime/ovr_operations.h"

namespace telvane::openxr_link {

TELVANE_OVR_OPERATIONS(TELVANE_DECLARE_LINK_OPERATION)

// The trackers, hand joints and gaze at absTime, through the extensions the
// runtime offers.
void ReadDevices(ovrSession session, double absTime, DeviceReadings* readings);

}  // namespace telvane::openxr_link
