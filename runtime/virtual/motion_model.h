// The virtual headset's bodies in motion: the head walking and looking around
// inside the play area, the hands following it, and the tracked objects.
// Every pose is a smooth function of the runtime clock; velocities and
// accelerations are its exact derivatives (angular ones in world axes).
#pragma once

#include "records/ovr_records.h"
#include "runtime/virtual/virtual_headset.h"

namespace telvane {

// The floor rectangle the head walks in: the bounding box of the play area.
struct PlayRegion {
  double CentreX = 0.0;
  double CentreZ = 0.0;
  double HalfX = 1.5;
  double HalfZ = 1.2;
};

PlayRegion PlayRegionOf(const VirtualHeadsetScenario& scenario);

// With moving false every pose is the one of clock 0 and stands still; the
// record's TimeInSeconds is always `seconds`.
ovrPoseStatef HeadPoseAt(const PlayRegion& region, double seconds, bool moving);
ovrPoseStatef HandPoseAt(const PlayRegion& region, int hand, double seconds, bool moving);
ovrPoseStatef ObjectPoseAt(const PlayRegion& region, int object, double seconds, bool moving);

// Hand position tracking drops out for half a second every twenty seconds
// (the left and right hand at different moments), as an occluded controller.
bool HandPositionTrackedAt(int hand, double seconds, bool moving);

inline constexpr double kHandLossPeriod = 20.0;
inline constexpr double kHandLossDuration = 0.5;
inline constexpr double kHandLossStart[2] = {12.0, 17.0};

// Rotation quaternion of yaw about y, then pitch about x, then roll about z.
ovrQuatf QuatFromYawPitchRoll(double yaw, double pitch, double roll);

}  // namespace telvane
