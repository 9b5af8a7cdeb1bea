// The virtual headset's extra devices: trackers worn on the body or placed in
// the room, the joints of both hands (fingers curling and opening around the
// hand poses) and the eye gaze. Each is a function of the clock.
#pragma once

#include "records/tracked_devices.h"
#include "runtime/virtual/motion_model.h"
#include "runtime/virtual/virtual_headset.h"

namespace telvane {

DeviceLocation TrackerLocationAt(const PlayRegion& region, const VirtualTracker& tracker,
                                 double seconds, bool moving);

// How far each finger of a hand is curled, 0 open to 1 a fist: thumb, index,
// middle, ring, little.
void FingerCurlsAt(int hand, double seconds, bool moving, double curls[5]);

// The 26 joints of a hand held at handPose with the given finger curls.
void HandJointsAt(const ovrPoseStatef& handPose, const double curls[5],
                  DeviceLocation joints[kHandJointCount]);

DeviceLocation GazeAt(const ovrPoseStatef& headPose, double seconds, bool moving);

}  // namespace telvane
