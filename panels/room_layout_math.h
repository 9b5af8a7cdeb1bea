// The arithmetic of the room plan: the box that the plan shows, the mapping
// of room points into the window, quaternion rotation and the corners of a
// sensor's field-of-view wedge. No Dear ImGui calls here.
#pragma once

#include <imgui.h>

#include "records/ovr_records.h"

namespace telvane {

// Space left around the points of the plan on every side, metres.
inline constexpr float kViewMargin = 0.2f;

// Axis-aligned box in room space. Reset, it holds no point: min is the
// largest finite float and max the lowest.
struct ViewBounds {
  ovrVector3f Min;
  ovrVector3f Max;
};

ViewBounds EmptyViewBounds();

// Grows the box to hold p. A point whose x or z is not finite cannot be
// placed on the plan and is left out; a non-finite height is left out too.
void ExtendViewBounds(ViewBounds& bounds, const ovrVector3f& p);

// True once at least one point has been taken in on the plan's axes.
bool HoldsAnyPoint(const ViewBounds& bounds);

// min -= margin, max += margin on every axis.
void EnlargeViewBounds(ViewBounds& bounds, float margin);

// The screen rectangle the plan is fitted into: origin and size in pixels.
struct PlanArea {
  float X0;
  float Y0;
  float W;
  float H;
};

// The mapping from room x/z to the screen: both axes share one scale and
// the spare space of the other axis is split equally on both sides.
struct PlanProjection {
  ovrVector3f Min;
  float Rx;      // box extent along x, metres
  float Rz;      // box extent along z, metres
  float Aspect;  // Rx / Rz
  PlanArea Area;
};

// Builds the mapping. Returns false (and leaves out untouched) when the box
// holds no point, when an extent is not a finite positive number, or when
// the area is empty: there is then no plan to draw.
bool MakePlanProjection(const ViewBounds& bounds, const PlanArea& area, PlanProjection& out);

// Screen position of a room point; height (y) is ignored, room z grows
// downwards. Points far outside the box may land outside float range: check
// the result with IsDrawable.
ImVec2 ProjectRoomPoint(const PlanProjection& projection, const ovrVector3f& p);

// The scale both axes share: pixels per metre of room.
float PixelsPerMetre(const PlanProjection& projection);

// True when both coordinates are finite.
bool IsDrawable(const ImVec2& point);

// The four room points bounding a sensor's horizontal field of view, at
// the near and far distances and at plus and minus the half angle.
struct SensorWedge {
  ovrVector3f NearMinus;
  ovrVector3f NearPlus;
  ovrVector3f FarMinus;
  ovrVector3f FarPlus;
};

// position: where the wedge starts; orientation: the wedge opens along its
// +z axis.
SensorWedge SensorWedgeCorners(const ovrVector3f& position, const ovrQuatf& orientation,
                               const ovrTrackerDesc& desc);

}  // namespace telvane
