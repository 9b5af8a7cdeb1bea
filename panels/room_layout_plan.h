// What the room plan draws, as a list of shapes in drawing order, built from
// the frame's sample and the boundary lists without touching Dear ImGui's
// state. The window turns the list into draw-list calls.
#pragma once

#include <imgui.h>

#include <span>
#include <string>
#include <vector>

#include "capture/tracking_sample.h"
#include "panels/device_colours.h"
#include "panels/room_layout_math.h"
#include "records/ovr_records.h"

namespace telvane {

inline constexpr ImU32 kOuterBoundaryColor = 0xFFFFFFFF;  // white
inline constexpr ImU32 kPlayAreaColor = 0xFFFFFF00;       // cyan
inline constexpr ImU32 kAxisXColor = 0xFF0000FF;          // red
inline constexpr ImU32 kAxisYColor = 0xFF00FF00;          // green
inline constexpr ImU32 kAxisZColor = 0xFFFF3030;          // blue
// The devices' own colours, as every window shows them.
inline constexpr ImU32 kLeftHandColor = kLeftHandColour;
inline constexpr ImU32 kRightHandColor = kRightHandColour;
inline constexpr ImU32 kHeadCircleColor = kHeadColour;
inline constexpr ImU32 kOriginCircleColor = 0xFF0000FF;  // red
inline constexpr ImU32 kSensorColor = 0xFFFF00FF;        // magenta
inline constexpr ImU32 kSensorWedgeColor = 0x20FF00FF;   // translucent magenta

inline constexpr float kMarkerRadius = 10.0f;  // pixels
inline constexpr int kMarkerSegments = 12;
inline constexpr float kPlanLineThickness = 1.0f;
inline constexpr float kAxisLength = 0.2f;  // metres
// Around the devices when the runtime reports no area and no sensor is shown.
inline constexpr float kDeviceViewMargin = 0.5f;  // metres
// The alpha of a device marker whose position is not tracked.
inline constexpr ImU32 kUntrackedAlpha = 0x50;

enum class PlanShapeKind {
  ClosedPolyline,  // the points of the outline
  Circle,          // one point, the centre
  Line,            // two points
  QuadFilled,      // four points
  Dot,             // one point, a small filled circle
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
  bool SizedByDevices = false;  // no area and no shown sensor: the view fits the devices
};

// The line the window shows under its checkbox about the parts of the room
// the runtime does not report ("Not reported by the runtime: play area,
// sensors"), or an empty text when it reports all of them.
std::string UnreportedRoomParts(bool outerBoundary, bool playArea, bool sensors);

// The colour c with the alpha of an untracked device.
ImU32 UntrackedColor(ImU32 c);

// The extra devices the plan marks: trackers (each with its own mark, see
// device_marks.h, by its index in Trackers) and the hands' joints.
struct PlanDevice {
  ovrVector3f Position;
  bool Tracked;
  ImU32 Colour = 0;  // its own colour; 0: the tracker mark's, or the joints' grey
};
struct PlanDevices {
  std::span<const PlanDevice> Trackers;
  std::span<const PlanDevice> Joints;
};

// The boundary lists are the points the runtime returned. The box of the
// plan holds the boundary points and, when showSensors is set, the sensors'
// levelled positions, plus the margin. With no such point the box holds the
// head, the hands and the origin instead, with a wider margin, so the devices
// are always shown. With values that give the box no usable extent the plan
// is empty. Shapes whose coordinates would not be finite are left out (an
// outline keeps its finite points). A head or hand whose position is not
// tracked is drawn in its colour dimmed.
RoomPlan BuildRoomPlan(std::span<const ovrVector3f> outerBoundary,
                       std::span<const ovrVector3f> playArea, const TrackingSample& sample,
                       bool showSensors, const PlanArea& area, const PlanDevices& devices = {});

}  // namespace telvane
