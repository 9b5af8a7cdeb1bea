#include "math/euler.h"

#include <cmath>

namespace telvane {

namespace {

// The float nearest to 1 - 1e-7 (bits 0x3F7FFFFE). Any |s| beyond it is
// treated as a pole: pitch within about 0.028 degrees of +-90.
constexpr float kPoleThreshold = 0.99999988f;
// pi/2 rounded to float (bits 0x3FC90FDB).
constexpr float kHalfPi = 1.5707964f;

// The arc functions run in double on the float operands; the result is
// rounded back to float.
float Atan2(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float Asin(float v) { return static_cast<float>(std::asin(static_cast<double>(v))); }

}  // namespace

// Every product, sum and difference below is a float operation in the order
// written (the build does not contract them into fused multiply-adds): the
// exported angles are printed from these exact bits.
void EulerFromQuaternion(const ovrQuatf& q, float* yaw, float* pitch, float* roll) {
  const float x = q.x;
  const float y = q.y;
  const float z = q.z;
  const float w = q.w;

  // The factor -2 comes last, so a zero difference gives -0 (the identity
  // has pitch -0).
  const float s = -2.0f * (z * y - w * x);

  if (s < -kPoleThreshold || s > kPoleThreshold) {
    // Yaw and roll are not separable here: all of the turn goes into roll.
    if (yaw != nullptr) *yaw = 0.0f;
    if (pitch != nullptr) *pitch = s < -kPoleThreshold ? -kHalfPi : kHalfPi;
    if (roll != nullptr) *roll = Atan2(2.0f * (z * w - x * y), ((x * x + w * w) - y * y) - z * z);
    return;
  }

  // A NaN component makes s NaN, which fails both comparisons and lands here.
  if (yaw != nullptr) *yaw = Atan2(2.0f * (w * y + x * z), ((z * z + w * w) - y * y) - x * x);
  if (pitch != nullptr) *pitch = Asin(s);
  if (roll != nullptr) *roll = Atan2(2.0f * (z * w + x * y), ((y * y + w * w) - x * x) - z * z);
}

}  // namespace telvane
