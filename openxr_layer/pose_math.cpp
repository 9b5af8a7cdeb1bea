/*
 * Quaternion and pose arithmetic on OpenXR types. Rotate applies a unit quaternion to a vector;
 * Compose and Inverse chain and undo poses built on it. InterpolatePose pairs Slerp for
 * orientation with Lerp for position. IsUsablePose screens a pose: finite parts and a quaternion
 * of roughly unit length.
 */
#include "openxr_layer/pose_math.h"

#include <cmath>
#include <initializer_list>

namespace telvane {

namespace {

XrVector3f Cross(const XrVector3f& a, const XrVector3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

XrQuaternionf Multiply(const XrQuaternionf& a, const XrQuaternionf& b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

}  // namespace

// Uses v + w·t + u×t with t = 2(u×v), equal to q v q* for a unit q, without building a matrix.
XrVector3f Rotate(const XrQuaternionf& q, const XrVector3f& v) {
  const XrVector3f u{q.x, q.y, q.z};
  const XrVector3f c = Cross(u, v);
  const XrVector3f t{2.0f * c.x, 2.0f * c.y, 2.0f * c.z};
  const XrVector3f ut = Cross(u, t);
  return {v.x + q.w * t.x + ut.x, v.y + q.w * t.y + ut.y, v.z + q.w * t.z + ut.z};
}

// b is taken in a's frame: its position is rotated by a and moved by a's position, and the
// rotations are multiplied a then b.
XrPosef Compose(const XrPosef& a, const XrPosef& b) {
  const XrVector3f moved = Rotate(a.orientation, b.position);
  return {Multiply(a.orientation, b.orientation),
          {a.position.x + moved.x, a.position.y + moved.y, a.position.z + moved.z}};
}

// The conjugate inverts only a unit quaternion; the position is rotated back and negated.
XrPosef Inverse(const XrPosef& pose) {
  const XrQuaternionf q{-pose.orientation.x, -pose.orientation.y, -pose.orientation.z,
                        pose.orientation.w};
  const XrVector3f p = Rotate(q, pose.position);
  return {q, {-p.x, -p.y, -p.z}};
}

XrQuaternionf Slerp(const XrQuaternionf& a, const XrQuaternionf& b, float f) {
  double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
  // q and -q are the same rotation; flipping b's weight takes the shorter way.
  const double sign = dot < 0.0 ? -1.0 : 1.0;
  dot *= sign;
  double wa = 1.0 - f, wb = f * sign;
  // Nearly the same rotation: the straight line is as good and stays finite.
  if (dot < 0.9995) {
    const double angle = std::acos(dot);
    const double s = std::sin(angle);
    wa = std::sin((1.0 - f) * angle) / s;
    wb = std::sin(f * angle) / s * sign;
  }
  double x = wa * a.x + wb * b.x, y = wa * a.y + wb * b.y, z = wa * a.z + wb * b.z,
         w = wa * a.w + wb * b.w;
  const double length = std::sqrt(x * x + y * y + z * z + w * w);
  // The blend is renormalised; a zero length is left as is.
  if (length > 0.0) x /= length, y /= length, z /= length, w /= length;
  return {float(x), float(y), float(z), float(w)};
}

XrVector3f Lerp(const XrVector3f& a, const XrVector3f& b, float f) {
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

XrPosef InterpolatePose(const XrPosef& a, const XrPosef& b, float f) {
  return {Slerp(a.orientation, b.orientation, f), Lerp(a.position, b.position, f)};
}

bool IsUsablePose(const XrPosef& pose) {
  const XrQuaternionf& q = pose.orientation;
  const XrVector3f& p = pose.position;
  for (float v : {q.x, q.y, q.z, q.w, p.x, p.y, p.z})
    if (!std::isfinite(v)) return false;
  const float length = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // Bounds the squared length. Example: an all-zero quaternion gives 0 and is refused.
  return length > 0.5f && length < 1.5f;
}

}  // namespace telvane
