#include "panels/room_layout_math.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "math/vector_math.h"

namespace telvane {

ViewBounds EmptyViewBounds() {
  return {{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
}

void ExtendViewBounds(ViewBounds& bounds, const ovrVector3f& p) {
  // An infinity would stretch the box without end and a NaN has no place on
  // the plan, so such points do not take part.
  if (!std::isfinite(p.x) || !std::isfinite(p.z)) return;
  bounds.Min.x = std::min(bounds.Min.x, p.x);
  bounds.Max.x = std::max(bounds.Max.x, p.x);
  bounds.Min.z = std::min(bounds.Min.z, p.z);
  bounds.Max.z = std::max(bounds.Max.z, p.z);
  if (std::isfinite(p.y)) {
    bounds.Min.y = std::min(bounds.Min.y, p.y);
    bounds.Max.y = std::max(bounds.Max.y, p.y);
  }
}

bool HoldsAnyPoint(const ViewBounds& bounds) {
  return bounds.Min.x <= bounds.Max.x && bounds.Min.z <= bounds.Max.z;
}

void EnlargeViewBounds(ViewBounds& bounds, float margin) {
  bounds.Min = {bounds.Min.x - margin, bounds.Min.y - margin, bounds.Min.z - margin};
  bounds.Max = {bounds.Max.x + margin, bounds.Max.y + margin, bounds.Max.z + margin};
}

bool MakePlanProjection(const ViewBounds& bounds, const PlanArea& area, PlanProjection& out) {
  if (!HoldsAnyPoint(bounds)) return false;
  const float rx = bounds.Max.x - bounds.Min.x;
  const float rz = bounds.Max.z - bounds.Min.z;
  // The margin keeps both extents at 0.4 m or more for ordinary values; only
  // coordinates so large that the margin is lost to rounding, or so far
  // apart that their distance overflows, leave a box that cannot be scaled.
  if (!std::isfinite(rx) || !(rx > 0.0f) || !std::isfinite(rz) || !(rz > 0.0f)) return false;
  const float aspect = rx / rz;
  if (!std::isfinite(aspect) || !(aspect > 0.0f)) return false;
  if (!std::isfinite(area.X0) || !std::isfinite(area.Y0) || !std::isfinite(area.W) ||
      !std::isfinite(area.H) || !(area.W > 0.0f) || !(area.H > 0.0f)) {
    return false;
  }
  out.Min = bounds.Min;
  out.Rx = rx;
  out.Rz = rz;
  out.Aspect = aspect;
  out.Area = area;
  return true;
}

ImVec2 ProjectRoomPoint(const PlanProjection& projection, const ovrVector3f& p) {
  const float X0 = projection.Area.X0;
  const float Y0 = projection.Area.Y0;
  const float W = projection.Area.W;
  const float H = projection.Area.H;
  const float a = projection.Aspect;
  const float rx = projection.Rx;
  const float rz = projection.Rz;
  const float dx = p.x - projection.Min.x;
  const float dz = p.z - projection.Min.z;
  // The centring term is a double (0.5 is one), so the sum is formed in
  // double precision and then stored as a float.
  if (a > W / H) {
    const float x = X0 + W * dx / rx;
    const float y = static_cast<float>(Y0 + (W / a) * dz / rz + (H - W / a) * 0.5);
    return {x, y};
  }
  const float x = static_cast<float>(X0 + (H * a) * dx / rx + (W - H * a) * 0.5);
  const float y = Y0 + H * dz / rz;
  return {x, y};
}

float PixelsPerMetre(const PlanProjection& projection) {
  const PlanArea& area = projection.Area;
  return projection.Aspect > area.W / area.H ? area.W / projection.Rx : area.H / projection.Rz;
}

bool IsDrawable(const ImVec2& point) { return std::isfinite(point.x) && std::isfinite(point.y); }

SensorWedge SensorWedgeCorners(const ovrVector3f& position, const ovrQuatf& orientation,
                               const ovrTrackerDesc& desc) {
  const ovrVector3f f = RotateVector(orientation, {0.0f, 0.0f, 1.0f});
  // f turned a quarter turn about the vertical axis (for a horizontal f).
  const ovrVector3f side{-f.z, f.y, f.x};
  const float h = desc.FrustumHFovInRadians * 0.5f;
  const float s = std::sin(h);
  const float k = std::cos(h);
  const float dn = desc.FrustumNearZInMeters / k;
  const float df = desc.FrustumFarZInMeters / k;
  SensorWedge wedge;
  wedge.NearMinus = Add(Add(position, Scale(Scale(f, k), dn)), Scale(Scale(side, -s), dn));
  wedge.NearPlus = Add(Add(position, Scale(Scale(f, k), dn)), Scale(Scale(side, s), dn));
  wedge.FarMinus = Add(Add(position, Scale(Scale(f, k), df)), Scale(Scale(side, -s), df));
  wedge.FarPlus = Add(Add(position, Scale(Scale(f, k), df)), Scale(Scale(side, s), df));
  return wedge;
}

}  // namespace telvane
