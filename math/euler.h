// Yaw (about y), pitch (about x) and roll (about z) of a quaternion, such that
// the orientation is Ry(yaw) * Rx(pitch) * Rz(roll). The quaternion is used as
// given, not normalised. A null destination is neither computed nor written.
#pragma once

#include "records/ovr_records.h"

namespace telvane {

void EulerFromQuaternion(const ovrQuatf& q, float* yaw, float* pitch, float* roll);

}  // namespace telvane
