// What the room plan draws, as a list of shapes in drawing order, built from
// the frame's sample and the boundary lists without touching Dear ImGui's
// state. The window turns the list into draw-list calls.
#pragma once

#include <imgui.h>

#include <span>
#include <vector>

#include "capture/tracking_sample.h"
#include "panels/room_layout_math.h"
#include "records/ovr_records.h"

namespace telvane {

inline constexpr ImU32 kOuterBoundaryColor = 0xFFFFFFFF;  // white
inline constexpr ImU32 kPlayAreaColor = 0xFFFFFF00;       // cyan
inline constexpr ImU32 kAxisXColor = 0xFF0000FF;          // red
inline constexpr ImU32 kAxisYColor = 0xFF00FF00;          // green
inline constexpr ImU32 kAxisZColor = 0xFFFF3030;          // blue
inline constexpr ImU32 kHandCircleColor = 0xFFFFFFFF;     // white
inline constexpr ImU32 kHeadCircleColor = 0xFF00FFFF;     // yellow
inline constexpr ImU32 kOriginCircleColor = 0xFF0000FF;   // red
inline constexpr ImU32 kSensorColor = 0xFFFF00FF;         // magenta
inline constexpr ImU32 kSensorWedgeColor = 0x20FF00FF;    // translucent magenta

inline constexpr float kMarkerRadius = 10.0f;  // pixels
inline constexpr int kMarkerSegments = 12;
inline constexpr float kPlanLineThickness = 1.0f;
inline constexpr float kAxisLength = 0.2f;  // metres

enum class PlanShapeKind {
  ClosedPolyline,  // the points of the outline
  Circle,          // one point, the centre
  Line,            // two points
  QuadFilled,      // four points
};

struct PlanShape {
  PlanShapeKind Kind;
  ImU32 Color;
  int FirstPoint;  // index into RoomPlan::Points
  int PointCount;
};

// Every point in it is finite.
struct RoomPlan {
  std::vector<ImVec2> Points;
  std::vector<PlanShape> Shapes;
  float PixelsPerMetre = 0.0f;  // the plan's scale; 0 when there is no plan
};

// The boundary lists are the points the runtime returned. The box of the
// plan holds the boundary points and, when showSensors is set, the sensors'
// levelled positions, plus the margin. With no such point, or with values
// that give the box no usable extent, the plan is empty. Shapes whose
// coordinates would not be finite are left out (an outline keeps its finite
// points).
RoomPlan BuildRoomPlan(std::span<const ovrVector3f> outerBoundary,
                       std::span<const ovrVector3f> playArea, const TrackingSample& sample,
                       bool showSensors, const PlanArea& area);

}  // namespace telvane
