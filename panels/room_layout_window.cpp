/*
 * Draws the Room Layout window each frame: the sensors checkbox, notes on playback and on
 * unreported room parts, then the plan and its legend. It turns the shown trackers and hand joints
 * into plan devices and extra legend entries. It measures the legend first so the plan area leaves
 * room for it, builds the plan, and draws its shapes clipped to that area. It then reserves the
 * area with a dummy and draws the legend below, with a scale bar chosen from the plan's scale.
 */
#include "panels/room_layout_window.h"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "panels/device_colours.h"
#include "panels/device_marks.h"
#include "panels/live_note.h"
#include "panels/room_layout_legend.h"
#include "panels/room_layout_plan.h"
#include "runtime/ovr_api.h"

namespace telvane {

namespace {

// The scale bar takes at most this share of the plan's width.
constexpr float kScaleBarShare = 0.5f;

// Replays shapes in order; each kind reads from FirstPoint the number of points BuildRoomPlan
// stored for it.
void DrawRoomPlan(ImDrawList* drawList, const RoomPlan& plan) {
  for (const PlanShape& shape : plan.Shapes) {
    const ImVec2* p = plan.Points.data() + shape.FirstPoint;
    switch (shape.Kind) {
      case PlanShapeKind::ClosedPolyline:
        drawList->AddPolyline(p, shape.PointCount, shape.Color, ImDrawFlags_Closed,
                              kPlanLineThickness);
        break;
      case PlanShapeKind::Circle:
        drawList->AddCircle(p[0], kMarkerRadius, shape.Color, kMarkerSegments, kPlanLineThickness);
        break;
      case PlanShapeKind::Line:
        drawList->AddLine(p[0], p[1], shape.Color, kPlanLineThickness);
        break;
      case PlanShapeKind::QuadFilled:
        drawList->AddQuadFilled(p[0], p[1], p[2], p[3], shape.Color);
        break;
      case PlanShapeKind::Dot:
        drawList->AddCircleFilled(p[0], kJointDotRadius, shape.Color);
        break;
    }
  }
}

}  // namespace

// Full width, and the height left after the legend and one spacing, each side at least
// kMinPlanSide. Example: room 400 by 300, legend 40, spacing 4 give a 400 by 256 area.
PlanArea RoomPlanArea(ImVec2 start, ImVec2 room, float legendHeight, float spacing) {
  return {start.x, start.y, std::max(room.x, kMinPlanSide),
          std::max(room.y - legendHeight - spacing, kMinPlanSide)};
}

// Gives a tracker's legend entry the same shape as its mark on the plan; a shape not listed falls
// back to Circle.
LegendMark LegendMarkOf(DeviceMarkShape shape) {
  switch (shape) {
    case DeviceMarkShape::Diamond:
      return LegendMark::Diamond;
    case DeviceMarkShape::Square:
      return LegendMark::Square;
    case DeviceMarkShape::TriangleUp:
      return LegendMark::TriangleUp;
    case DeviceMarkShape::TriangleDown:
      return LegendMark::TriangleDown;
  }
  return LegendMark::Circle;
}

void DrawRoomLayoutWindow(const RuntimeState& runtime, const TrackingSample& sample,
                          bool& showSensors, bool playback, const DevicesShown& devices) {
  ImGui::Begin("Room Layout", nullptr, 0);
  ImGui::Checkbox("Show Sensors", &showSensors);
  if (playback) DrawLiveNote(kLiveRoomNote);
  const std::vector<ovrVector3f>& outer = runtime.OuterBoundary;
  const std::vector<ovrVector3f>& playArea = runtime.PlayArea;
  const std::string unreported =
      UnreportedRoomParts(!outer.empty(), !playArea.empty(), sample.TrackerCount > 0);
  if (!unreported.empty()) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(unreported.c_str());
    ImGui::PopTextWrapPos();
  }

  // Each tracker with its own mark, the hands' joints as dots; the legend
  // names them after the fixed entries.
  std::vector<PlanDevice> trackers;
  std::vector<PlanDevice> joints;
  std::vector<LegendEntry> extra;
  for (std::size_t i = 0; i < devices.Trackers.size(); ++i) {
    const DeviceLocation& l = devices.Trackers[i].Location;
    // One colour serves both the plan device and its legend entry, so the entry matches the mark.
    const ImU32 colour = TrackerColour(devices.Trackers[i].RoleOrPath, i);
    trackers.push_back({l.Pose.Position, (l.Flags & kDevicePositionTracked) != 0, colour});
    // The entry keeps the name's c_str pointer, which is used only within this call while devices
    // stays alive.
    extra.push_back({devices.Trackers[i].Name.c_str(), colour, LegendMarkOf(TrackerMark(i).Shape)});
  }
  // Each hand's joints in the hand's colour.
  for (int h = 0; h < 2; ++h) {
    const HandShown& hand = devices.Hands[h];
    // An inactive hand adds no joints.
    if (!hand.Active) continue;
    for (const DeviceLocation& l : hand.Joints) {
      joints.push_back({l.Pose.Position, (l.Flags & kDevicePositionTracked) != 0, HandColour(h)});
    }
  }

  // The plan fills the room left below the checkbox, above the legend.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 room = ImGui::GetContentRegionAvail();
  // The legend is measured at the width the plan takes, after the kMinPlanSide clamp.
  const PlanArea area =
      RoomPlanArea(origin, room, RoomLegendHeight(std::max(room.x, kMinPlanSide), extra),
                   ImGui::GetStyle().ItemSpacing.y);

  const RoomPlan plan =
      BuildRoomPlan(outer, playArea, sample, showSensors, area, PlanDevices{trackers, joints});
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  // Keeps shapes that fall outside the area, such as devices beyond the box, from drawing over the
  // legend; true also intersects with the current clip.
  drawList->PushClipRect(ImVec2(area.X0, area.Y0), ImVec2(area.X0 + area.W, area.Y0 + area.H),
                         true);
  DrawRoomPlan(drawList, plan);
  drawList->PopClipRect();
  // Draw-list calls do not move the cursor; the dummy reserves the area so the legend starts below
  // it.
  ImGui::Dummy(ImVec2(area.W, area.H));
  // The bar gets at most half the plan's width; with no plan, PixelsPerMetre is 0, so the bar is
  // empty and only its blank line is kept.
  DrawRoomLegend(ChooseScaleBar(plan.PixelsPerMetre, area.W * kScaleBarShare), extra);
  ImGui::End();
}

}  // namespace telvane
