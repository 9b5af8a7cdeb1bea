/*
 * Builds the fixed headset description and sizes eye render targets from a field of view.
 * DefaultHmdDesc fills a zeroed record and copies its strings, with truncation, into the
 * fixed-size char arrays. RecommendedTextureSize adds the tangents on each axis, then scales them
 * by the panel's pixels per tangent and by the density. Edge rounds each result up, rejects
 * non-finite or non-positive values and caps the rest.
 */
#include "runtime/virtual/hmd_model.h"

#include <cmath>
#include <cstring>

namespace telvane {

namespace {

void CopyText(char* destination, size_t size, const char* text) {
  // strncpy does not terminate a truncated copy, so the last byte is set explicitly; size must be
  // at least 1.
  std::strncpy(destination, text, size - 1);
  destination[size - 1] = '\0';
}

int Edge(double tangents, double pixelsPerTan, double density) {
  const double edge = std::ceil(tangents * pixelsPerTan * density);
  // NaN, infinite and non-positive edges give 0, which RecommendedTextureSize turns into 0 x 0.
  if (!std::isfinite(edge) || edge <= 0.0) return 0;
  return edge > kMaxTextureEdge ? kMaxTextureEdge : static_cast<int>(edge);
}

}  // namespace

ovrHmdDesc DefaultHmdDesc() {
  ovrHmdDesc desc{};
  desc.Type = ovrHmd_CV1;
  CopyText(desc.ProductName, sizeof(desc.ProductName), "Telvane Virtual Headset");
  CopyText(desc.Manufacturer, sizeof(desc.Manufacturer), "Telvane Labs");
  desc.VendorId = 0x7e1a;
  desc.ProductId = 0x0031;
  CopyText(desc.SerialNumber, sizeof(desc.SerialNumber), "TVH1V00042A7");
  desc.FirmwareMajor = 1;
  desc.FirmwareMinor = 14;
  desc.AvailableHmdCaps = ovrHmdCap_DebugDevice;
  desc.DefaultHmdCaps = 0;
  desc.AvailableTrackingCaps =
      ovrTrackingCap_Orientation | ovrTrackingCap_MagYawCorrection | ovrTrackingCap_Position;
  desc.DefaultTrackingCaps = desc.AvailableTrackingCaps;
  // Each lens sees a little more towards the outside than towards the nose.
  desc.DefaultEyeFov[ovrEye_Left] = ovrFovPort{1.32f, 1.32f, 1.10f, 1.05f};
  desc.DefaultEyeFov[ovrEye_Right] = ovrFovPort{1.32f, 1.32f, 1.05f, 1.10f};
  desc.MaxEyeFov[ovrEye_Left] = ovrFovPort{1.42f, 1.42f, 1.20f, 1.12f};
  desc.MaxEyeFov[ovrEye_Right] = ovrFovPort{1.42f, 1.42f, 1.12f, 1.20f};
  desc.Resolution = ovrSizei{2160, 1200};
  desc.DisplayRefreshRate = 90.0f;
  return desc;
}

ovrSizei RecommendedTextureSize(const ovrFovPort& fov, float density) {
  if (!std::isfinite(density) || density <= 0.0f) return ovrSizei{0, 0};
  // For the default left eye at density 1: horizontally 1.10 + 1.05 = 2.15 tangents, times 625 is
  // 1343.75, rounded up to 1344. Vertically 2.64 * 606 = 1599.84, rounded up to 1600.
  const double horizontal = static_cast<double>(fov.LeftTan) + fov.RightTan;
  const double vertical = static_cast<double>(fov.UpTan) + fov.DownTan;
  const int w = Edge(horizontal, kPixelsPerTanX, density);
  const int h = Edge(vertical, kPixelsPerTanY, density);
  // A zero on either axis zeroes both, so a degenerate view never yields a size with only one
  // edge.
  if (w == 0 || h == 0) return ovrSizei{0, 0};
  return ovrSizei{w, h};
}

}  // namespace telvane
