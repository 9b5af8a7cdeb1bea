/*
 * Builds the room plan as a flat list of shapes in drawing order, each naming a run of stored
 * screen points, without drawing anything. BuildRoomPlan first sizes a box from the boundary
 * points and, when sensors are shown, their positions, falling back to the head, hands and origin.
 * It then derives a projection and appends outlines, pose markers, sensor wedges, joint dots and
 * tracker marks in that order, so later shapes are drawn over earlier ones. Each projected room
 * point is checked with IsDrawable before a shape uses it. Each shape's FirstPoint is the Points
 * size taken before its points are appended.
 */
#include "panels/room_layout_plan.h"

#include <algorithm>
#include <cstdint>

#include "math/vector_math.h"
#include "panels/device_marks.h"

namespace telvane {

namespace {

// The sample's count may exceed kMaxStoredTrackers; the loops below index at most that many
// trackers.
uint32_t StoredTrackerCount(const TrackingSample& sample) {
  return std::min(sample.TrackerCount, kMaxStoredTrackers);
}

// FirstPoint is taken before the insert, so it and PointCount address exactly the points added
// here.
void AddShape(RoomPlan& plan, PlanShapeKind kind, ImU32 color,
              std::initializer_list<ImVec2> points) {
  plan.Shapes.push_back(
      {kind, color, static_cast<int>(plan.Points.size()), static_cast<int>(points.size())});
  plan.Points.insert(plan.Points.end(), points);
}

// Keeps only finite projected points, so an outline with some non-finite points is drawn through
// the rest; an empty list, or one with no finite point, adds no shape.
void AddOutline(RoomPlan& plan, const PlanProjection& projection,
                std::span<const ovrVector3f> points, ImU32 color) {
  if (points.empty()) return;
  const int first = static_cast<int>(plan.Points.size());
  for (const ovrVector3f& p : points) {
    const ImVec2 screen = ProjectRoomPoint(projection, p);
    if (IsDrawable(screen)) plan.Points.push_back(screen);
  }
  const int count = static_cast<int>(plan.Points.size()) - first;
  if (count > 0) plan.Shapes.push_back({PlanShapeKind::ClosedPolyline, color, first, count});
}

void AddLineIfDrawable(RoomPlan& plan, const ImVec2& from, const ImVec2& to, ImU32 color) {
  // Only the far end is checked; every caller passes a from point it has already checked.
  if (IsDrawable(to)) AddShape(plan, PlanShapeKind::Line, color, {from, to});
}

bool PositionTracked(uint32_t statusFlags) {
  return (statusFlags & ovrStatus_PositionTracked) != 0;
}

// A circle at the position and three axis lines of kAxisLength metres, rotated by the orientation
// and projected. Height is dropped, so with no rotation the y line has zero length, the x line
// points right and the -z line points up the screen, since room z grows downwards.
void AddPoseMarker(RoomPlan& plan, const PlanProjection& projection, const ovrPosef& pose,
                   ImU32 circleColor, bool tracked = true) {
  const ovrVector3f& p = pose.Position;
  const ovrQuatf& q = pose.Orientation;
  const ImVec2 c = ProjectRoomPoint(projection, p);
  if (!IsDrawable(c)) return;
  // An untracked pose keeps its hues but its circle and axes all take the dimmed alpha.
  const auto shade = [tracked](ImU32 color) { return tracked ? color : UntrackedColor(color); };
  AddShape(plan, PlanShapeKind::Circle, shade(circleColor), {c});
  const ovrVector3f axes[3] = {
      {kAxisLength, 0.0f, 0.0f}, {0.0f, kAxisLength, 0.0f}, {0.0f, 0.0f, -kAxisLength}};
  const ImU32 colors[3] = {kAxisXColor, kAxisYColor, kAxisZColor};
  for (int i = 0; i < 3; ++i) {
    AddLineIfDrawable(plan, c, ProjectRoomPoint(projection, Add(p, RotateVector(q, axes[i]))),
                      shade(colors[i]));
  }
}

// The wedge opens from the sensor's reported position along its levelled orientation, while the
// box was sized from the levelled position.
void AddSensorMarker(RoomPlan& plan, const PlanProjection& projection, const ovrTrackerPose& pose,
                     const ovrTrackerDesc& desc) {
  const ovrVector3f& p = pose.Pose.Position;
  const ImVec2 c = ProjectRoomPoint(projection, p);
  if (!IsDrawable(c)) return;
  AddShape(plan, PlanShapeKind::Circle, kSensorColor, {c});
  const SensorWedge wedge = SensorWedgeCorners(p, pose.LeveledPose.Orientation, desc);
  const ImVec2 nearMinus = ProjectRoomPoint(projection, wedge.NearMinus);
  const ImVec2 farMinus = ProjectRoomPoint(projection, wedge.FarMinus);
  const ImVec2 farPlus = ProjectRoomPoint(projection, wedge.FarPlus);
  const ImVec2 nearPlus = ProjectRoomPoint(projection, wedge.NearPlus);
  // A quad cannot be drawn in part, so all four corners must be finite; the two edge lines below
  // are checked on their own.
  if (IsDrawable(nearMinus) && IsDrawable(farMinus) && IsDrawable(farPlus) &&
      IsDrawable(nearPlus)) {
    AddShape(plan, PlanShapeKind::QuadFilled, kSensorWedgeColor,
             {nearMinus, farMinus, farPlus, nearPlus});
  }
  AddLineIfDrawable(plan, c, farMinus, kSensorColor);
  AddLineIfDrawable(plan, c, farPlus, kSensorColor);
}

}  // namespace

// The first missing part brings the prefix and each later one a comma: only play area and sensors
// missing give "Not reported by the runtime: play area, sensors", and all reported give an empty
// text.
std::string UnreportedRoomParts(bool outerBoundary, bool playArea, bool sensors) {
  std::string parts;
  const auto add = [&parts](bool reported, const char* name) {
    if (reported) return;
    parts += parts.empty() ? "Not reported by the runtime: " : ", ";
    parts += name;
  };
  add(outerBoundary, "outer boundary");
  add(playArea, "play area");
  add(sensors, "sensors");
  return parts;
}

ImU32 UntrackedColor(ImU32 c) {
  // Clears the alpha bits and puts kUntrackedAlpha in their place, leaving the colour channels as
  // they are.
  return (c & ~IM_COL32_A_MASK) | (kUntrackedAlpha << IM_COL32_A_SHIFT);
}

RoomPlan BuildRoomPlan(std::span<const ovrVector3f> outerBoundary,
                       std::span<const ovrVector3f> playArea, const TrackingSample& sample,
                       bool showSensors, const PlanArea& area, const PlanDevices& devices) {
  const uint32_t trackerCount = StoredTrackerCount(sample);
  ViewBounds bounds = EmptyViewBounds();
  // Non-finite boundary points are skipped by ExtendViewBounds and do not size the box.
  for (const ovrVector3f& p : outerBoundary) ExtendViewBounds(bounds, p);
  for (const ovrVector3f& p : playArea) ExtendViewBounds(bounds, p);
  if (showSensors) {
    for (uint32_t i = 0; i < trackerCount; ++i) {
      ExtendViewBounds(bounds, sample.TrackerPoses[i].LeveledPose.Position);
    }
  }
  const ovrTrackingState& state = sample.TrackingState;
  RoomPlan plan;
  // Once any boundary or sensor point exists, devices do not size the box, so a device outside it
  // projects outside the area.
  if (HoldsAnyPoint(bounds)) {
    EnlargeViewBounds(bounds, kViewMargin);
  } else {
    // Devices are taken whether or not they are tracked. A lone head at x = z = 0 gives a box from
    // -0.5 to 0.5 m after the margin, 1 m on a side.
    ExtendViewBounds(bounds, state.HandPoses[0].ThePose.Position);
    ExtendViewBounds(bounds, state.HandPoses[1].ThePose.Position);
    ExtendViewBounds(bounds, state.HeadPose.ThePose.Position);
    ExtendViewBounds(bounds, state.CalibratedOrigin.Position);
    EnlargeViewBounds(bounds, kDeviceViewMargin);
    plan.SizedByDevices = true;
  }

  PlanProjection projection;
  // An unusable box or area returns a plan with no shapes and PixelsPerMetre 0, which gives no
  // scale bar; SizedByDevices may already be set.
  if (!MakePlanProjection(bounds, area, projection)) return plan;
  plan.PixelsPerMetre = PixelsPerMetre(projection);

  // Outlines go first so every marker is drawn on top of them.
  AddOutline(plan, projection, outerBoundary, kOuterBoundaryColor);
  AddOutline(plan, projection, playArea, kPlayAreaColor);

  AddPoseMarker(plan, projection, state.HandPoses[0].ThePose, kLeftHandColor,
                PositionTracked(state.HandStatusFlags[0]));
  AddPoseMarker(plan, projection, state.HandPoses[1].ThePose, kRightHandColor,
                PositionTracked(state.HandStatusFlags[1]));
  AddPoseMarker(plan, projection, state.HeadPose.ThePose, kHeadCircleColor,
                PositionTracked(state.StatusFlags));
  // The origin takes the default tracked value, so it is never dimmed.
  AddPoseMarker(plan, projection, state.CalibratedOrigin, kOriginCircleColor);

  if (showSensors) {
    for (uint32_t i = 0; i < trackerCount; ++i) {
      AddSensorMarker(plan, projection, sample.TrackerPoses[i], sample.TrackerDescs[i]);
    }
  }
  for (const PlanDevice& joint : devices.Joints) {
    const ImVec2 c = ProjectRoomPoint(projection, joint.Position);
    if (!IsDrawable(c)) continue;
    // A colour of 0 means none was given, so the joints' grey is used.
    const ImU32 colour = joint.Colour != 0 ? joint.Colour : kJointColor;
    AddShape(plan, PlanShapeKind::Dot, joint.Tracked ? colour : UntrackedColor(colour), {c});
  }
  // Trackers go last, over everything else. The mark comes from the index i, the same index the
  // window uses for the tracker's legend entry, so the two shapes match.
  for (std::size_t i = 0; i < devices.Trackers.size(); ++i) {
    const PlanDevice& tracker = devices.Trackers[i];
    const ImVec2 c = ProjectRoomPoint(projection, tracker.Position);
    if (!IsDrawable(c)) continue;
    DeviceMark mark = TrackerMark(i);
    if (tracker.Colour != 0) mark.Color = tracker.Colour;
    ImVec2 corners[4];
    // The corners come from the checked centre at a fixed pixel radius, not from projected room
    // points.
    const int count = DeviceMarkCorners(mark.Shape, c, kTrackerMarkRadius, corners);
    const int first = static_cast<int>(plan.Points.size());
    plan.Points.insert(plan.Points.end(), corners, corners + count);
    plan.Shapes.push_back({PlanShapeKind::ClosedPolyline,
                           tracker.Tracked ? mark.Color : UntrackedColor(mark.Color), first,
                           count});
  }
  return plan;
}

}  // namespace telvane
