#include "export/gltf_camera.h"

#include <cmath>
#include <numbers>

namespace telvane {

namespace {

// What glTF readers accept: an angle strictly between 0 and pi, a positive
// aspect ratio and 0 < near < far, all finite.
std::optional<GltfPerspective> IfValid(const GltfPerspective& p) {
  const bool valid = std::isfinite(p.Yfov) && p.Yfov > 0.0 && p.Yfov < std::numbers::pi &&
                     std::isfinite(p.AspectRatio) && p.AspectRatio > 0.0 &&
                     std::isfinite(p.Znear) && p.Znear > 0.0 && std::isfinite(p.Zfar) &&
                     p.Zfar > p.Znear;
  if (!valid) return std::nullopt;
  return p;
}

}  // namespace

std::optional<GltfPerspective> HeadsetPerspective(const ovrHmdDesc& hmd) {
  const ovrFovPort& fov = hmd.MaxEyeFov[ovrEye_Left];
  const double up = fov.UpTan, down = fov.DownTan, left = fov.LeftTan, right = fov.RightTan;
  GltfPerspective p;
  p.Yfov = std::atan(up) + std::atan(down);
  p.AspectRatio = (left + right) / (up + down);
  p.Znear = 0.01;
  p.Zfar = 100.0;
  return IfValid(p);
}

std::optional<GltfPerspective> SensorPerspective(const ovrTrackerDesc& desc) {
  const double horizontal = desc.FrustumHFovInRadians;
  const double vertical = desc.FrustumVFovInRadians;
  GltfPerspective p;
  p.Yfov = vertical;
  p.AspectRatio = std::tan(horizontal / 2) / std::tan(vertical / 2);
  p.Znear = desc.FrustumNearZInMeters;
  p.Zfar = desc.FrustumFarZInMeters;
  // A horizontal angle of pi or more has no finite width.
  if (!(horizontal > 0.0 && horizontal < std::numbers::pi)) return std::nullopt;
  return IfValid(p);
}

}  // namespace telvane
