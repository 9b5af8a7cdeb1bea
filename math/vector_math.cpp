/*
 * Single-precision helpers: RotateVector is built from Cross, Scale and Add, and Multiply forms
 * the Hamilton product component by component.
 */
#include "math/vector_math.h"

namespace telvane {

ovrVector3f Add(const ovrVector3f& a, const ovrVector3f& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

ovrVector3f Scale(const ovrVector3f& v, float f) { return {v.x * f, v.y * f, v.z * f}; }

ovrVector3f Cross(const ovrVector3f& a, const ovrVector3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

ovrVector3f RotateVector(const ovrQuatf& q, const ovrVector3f& v) {
  const ovrVector3f u{q.x, q.y, q.z};
  const ovrVector3f t = Scale(Cross(u, v), 2.0f);
  // Example: q = (0, 0, sin 45°, cos 45°) turns v = (1, 0, 0) into about (0, 1, 0).
  return Add(Add(v, Scale(t, q.w)), Cross(u, t));
}

ovrQuatf Multiply(const ovrQuatf& a, const ovrQuatf& b) {
  return ovrQuatf{
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

}  // namespace telvane
