// The perspective cameras of the glTF export: one on the headset from its
// field of view, one for each sensor from its tracking frustum.
#pragma once

#include <optional>

#include "records/ovr_records.h"

namespace telvane {

// glTF's symmetric perspective: the full vertical angle in radians, width
// over height, and the near and far distances in metres.
struct GltfPerspective {
  double Yfov = 0.0;
  double AspectRatio = 0.0;
  double Znear = 0.0;
  double Zfar = 0.0;
};

// The headset's camera spans the left eye's maximum field of view: from its
// lower to its upper edge, with the width of its left plus right tangents.
// Near 0.01 m and far 100 m, as the headset draws. Empty when the description
// gives no field a reader could use (zero or non-finite tangents).
std::optional<GltfPerspective> HeadsetPerspective(const ovrHmdDesc& hmd);

// A sensor's camera is its tracking frustum: the full vertical angle, the
// horizontal one as the aspect ratio, and the frustum's near and far
// distances. Empty when the frustum is not a valid perspective (a
// description never filled in, say).
std::optional<GltfPerspective> SensorPerspective(const ovrTrackerDesc& desc);

}  // namespace telvane
