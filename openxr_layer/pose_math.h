// Rigid poses as OpenXR lays them out: composing, inverting and
// interpolating them, in single precision.
#pragma once

#include <openxr/openxr.h>

namespace telvane {

inline constexpr XrPosef kIdentityPose{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};

XrVector3f Rotate(const XrQuaternionf& q, const XrVector3f& v);

// a then b: the pose b, given in a's frame, in the frame a is given in.
XrPosef Compose(const XrPosef& a, const XrPosef& b);

XrPosef Inverse(const XrPosef& pose);

// The shortest rotation between a and b at fraction f (0 gives a, 1 gives b).
XrQuaternionf Slerp(const XrQuaternionf& a, const XrQuaternionf& b, float f);

XrVector3f Lerp(const XrVector3f& a, const XrVector3f& b, float f);

XrPosef InterpolatePose(const XrPosef& a, const XrPosef& b, float f);

// Whether every number of the pose is finite and its rotation has a length
// near one.
bool IsUsablePose(const XrPosef& pose);

}  // namespace telvane
