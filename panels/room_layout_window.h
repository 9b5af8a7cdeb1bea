// The "Room Layout" window: a top-down plan of boundary, play area, poses and
// sensors.
#pragma once

#include "capture/runtime_state.h"
#include "capture/tracking_sample.h"
#include "panels/devices_shown.h"
#include "panels/room_layout_math.h"
#include "records/ovr_records.h"

namespace telvane {

// The plan's rectangle, given where it starts (below the checkbox), the room
// left in the window from there and the height the scale bar and legend
// take under it. It never shrinks below kMinPlanSide on either axis: a window
// fitted to its content then still has a plan to show.
inline constexpr float kMinPlanSide = 120.0f;
PlanArea RoomPlanArea(ImVec2 start, ImVec2 room, float legendHeight, float spacing);

// In playback the boundary and play area, which the recording does not hold,
// are marked live. devices: the trackers and hand joints to mark on the plan.
void DrawRoomLayoutWindow(const RuntimeState& runtime, const TrackingSample& sample,
                          bool& showSensors, bool playback = false,
                          const DevicesShown& devices = {});

}  // namespace telvane
