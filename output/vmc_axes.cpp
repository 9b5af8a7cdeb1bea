/*
 * Converts a runtime pose to VMC's Unity axes by mirroring through the XY plane, negating position
 * z and quaternion x and y.
 */
#include "output/vmc_axes.h"

namespace telvane {

UnityPose UnityPoseFromRuntime(const ovrPosef& pose) {
  UnityPose unity{};
  unity.Position[0] = pose.Position.x;
  unity.Position[1] = pose.Position.y;
  unity.Position[2] = -pose.Position.z;
  unity.Orientation[0] = -pose.Orientation.x;
  unity.Orientation[1] = -pose.Orientation.y;
  unity.Orientation[2] = pose.Orientation.z;
  unity.Orientation[3] = pose.Orientation.w;
  return unity;
}

}  // namespace telvane
