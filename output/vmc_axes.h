// The VMC protocol's axes: Unity's left-handed space (+X right, +Y up,
// +Z forward), in metres. The runtime's space is right-handed (+X right,
// +Y up, -Z forward), so a pose is mirrored through the XY plane: z changes
// sign in the position, and a rotation about the mirrored axis turns the
// other way, which negates the quaternion's x and y.
#pragma once

#include "records/ovr_records.h"

namespace telvane {

struct UnityPose {
  float Position[3];     // x, y, z
  float Orientation[4];  // x, y, z, w
};

UnityPose UnityPoseFromRuntime(const ovrPosef& pose);

}  // namespace telvane
