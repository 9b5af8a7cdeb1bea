// The "Room Layout" window: a top-down plan of boundary, play area, poses and
// sensors.
#pragma once

#include "capture/tracking_sample.h"
#include "runtime/ovr_api.h"

namespace telvane {

void DrawRoomLayoutWindow(ovrSession session, const TrackingSample& sample, bool& showSensors);

}  // namespace telvane
