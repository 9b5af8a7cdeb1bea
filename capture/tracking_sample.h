// One frame of device state: what the windows show and the exporters write.
#pragma once

#include <cstdint>
#include <type_traits>

#include "records/ovr_records.h"

namespace telvane {

inline constexpr uint32_t kMaxStoredTrackers = 4;

struct TrackingSample {
  float Time;  // seconds on the recording clock
  uint32_t RemoteButtons;
  uint32_t TouchButtons;
  uint32_t TouchTouches;
  // Per hand: 0 left, 1 right.
  ovrVector2f Thumbstick[2];
  ovrVector2f ThumbstickNoDeadzone[2];
  ovrVector2f ThumbstickRaw[2];
  float HandTrigger[2];
  float HandTriggerNoDeadzone[2];
  float HandTriggerRaw[2];
  float IndexTrigger[2];
  float IndexTriggerNoDeadzone[2];
  float IndexTriggerRaw[2];
  ovrTrackingState TrackingState;
  uint32_t TrackerCount;  // 0 to kMaxStoredTrackers
  ovrTrackerPose TrackerPoses[kMaxStoredTrackers];
  ovrTrackerDesc TrackerDescs[kMaxStoredTrackers];
};

static_assert(std::is_trivially_copyable_v<TrackingSample>);
static_assert(std::is_standard_layout_v<TrackingSample>);

// Fills sample from the runtime: tracking state, remote and Touch input, and
// up to kMaxStoredTrackers sensors. Entries behind TrackerCount are left as
// they were. Time is written last.
void CaptureSample(ovrSession session, double time, TrackingSample& sample);

// The parts of a capture: the tracking state at absTime on the runtime's
// clock (0: the newest), and the remote and Touch input with the sensors as
// they are now.
void CapturePoses(ovrSession session, double absTime, TrackingSample& sample);
void CaptureInputs(ovrSession session, TrackingSample& sample);

}  // namespace telvane
