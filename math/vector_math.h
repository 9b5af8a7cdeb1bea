// Arithmetic on the runtime's vectors and quaternions, in single precision.
#pragma once

#include "records/ovr_records.h"

namespace telvane {

ovrVector3f Add(const ovrVector3f& a, const ovrVector3f& b);
ovrVector3f Scale(const ovrVector3f& v, float f);
ovrVector3f Cross(const ovrVector3f& a, const ovrVector3f& b);

// v rotated by the unit quaternion q: t = 2 (u x v); v + w t + u x t.
ovrVector3f RotateVector(const ovrQuatf& q, const ovrVector3f& v);

// The Hamilton product a b: the rotation b, then a.
ovrQuatf Multiply(const ovrQuatf& a, const ovrQuatf& b);

}  // namespace telvane
