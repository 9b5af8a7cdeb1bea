// The camera elements of the COLLADA document.
#pragma once

#include <string_view>

#include "export/collada_stream.h"
#include "records/ovr_records.h"

namespace telvane {

// Every radian-to-degree conversion of the COLLADA writers multiplies by this
// double: 180 / 3.14159265, which differs from 180 / pi in the eighth digit.
inline constexpr double kDegreesPerRadian = 57.29577957855229;

// One camera element (19 lines): horizontal and vertical angles in radians,
// near and far distances in metres.
void WriteCamera(ColladaStream& stream, std::string_view id, float horizontal, float vertical,
                 float nearZ, float farZ);

// The headset camera's angle for one tangent of the left eye's maximum field
// of view: the arc tangent taken in double and rounded to float (atanf is
// off in the last bit for some tangents, which shows in the printed angle).
float HeadCameraAngle(float tangent);

// The headset camera "Head-camera" from the headset description.
void WriteHeadCamera(ColladaStream& stream, const ovrHmdDesc& desc);

}  // namespace telvane
