// What the virtual headset says about itself: its description, the runtime
// version and the recommended eye render size.
#pragma once

#include "records/ovr_records.h"

namespace telvane {

inline constexpr const char* kVirtualRuntimeVersion = "1.26.0-telvane-virtual";

// A headset with a 2160 x 1200 panel at 90 Hz, firmware 1.x, full tracking
// capabilities, marked as a virtual debug device.
ovrHmdDesc DefaultHmdDesc();

// Panel pixels per unit of field-of-view tangent at the centre of the lens.
inline constexpr double kPixelsPerTanX = 625.0;
inline constexpr double kPixelsPerTanY = 606.0;
// The largest edge a recommended size may have.
inline constexpr int kMaxTextureEdge = 16384;

// Size of an eye render target covering `fov` at `density` pixels per display
// pixel: ceil((left + right tangents) * pixels per tangent * density), the
// same vertically. A density or field of view that is not finite and
// positive yields 0 x 0; edges are capped at kMaxTextureEdge.
ovrSizei RecommendedTextureSize(const ovrFovPort& fov, float density);

}  // namespace telvane
