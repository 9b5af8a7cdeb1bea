/*
 * Drives DrawRoomLayoutWindow through an ImGui test harness against a virtual headset session,
 * then inspects the window's draw list. Each frame the Draw callback reads the runtime state,
 * which supplies the boundary, and draws with the fixture's own TrackingSample and showSensors_
 * flag, which the window's Show Sensors checkbox writes back. To find the plan's vertices the
 * fixture recomputes the plan rectangle from the window's layout, below the checkbox and any
 * notice text, and recomputes where a room point should project. unreported_ must hold the notice
 * the window shows for that rectangle to match. Tests cover toggling sensors, a missing boundary,
 * boundary counts that change between queries and non-finite runtime values.
 */
#include "panels/room_layout_window.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "capture/tracking_sample.h"
#include "panels/room_layout_legend.h"
#include "panels/room_layout_math.h"
#include "panels/room_layout_plan.h"
#include "runtime/virtual/virtual_headset.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/virtual_session.h"

namespace telvane {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr ovrQuatf kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

const std::vector<ovrVector3f> kSquare{{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
const std::vector<ovrVector3f> kInnerSquare{
    {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};

// A runtime room matching kSquare and kInnerSquare, with one sensor.
VirtualHeadsetScenario SmallRoom() {
  VirtualHeadsetScenario scenario;
  scenario.Motion = false;
  scenario.SensorCount = 1;
  scenario.OuterBoundary = kSquare;
  scenario.PlayArea = kInnerSquare;
  return scenario;
}

// Head, hands and origin in the room, and one sensor looking across it.
TrackingSample SceneSample() {
  TrackingSample sample{};
  sample.TrackingState.HandPoses[0].ThePose = {kIdentity, {-0.3f, 1.0f, 0.0f}};
  sample.TrackingState.HandPoses[1].ThePose = {kIdentity, {0.3f, 1.0f, 0.0f}};
  sample.TrackingState.HeadPose.ThePose = {kIdentity, {0.0f, 1.7f, 0.2f}};
  sample.TrackingState.CalibratedOrigin = {kIdentity, {0.0f, 0.0f, 0.0f}};
  const uint32_t tracked = ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
  sample.TrackingState.StatusFlags = tracked;
  sample.TrackingState.HandStatusFlags[0] = tracked;
  sample.TrackingState.HandStatusFlags[1] = tracked;
  sample.TrackerCount = 1;
  // Sensor at (0.8, 2, -0.8), inside kSquare, with both poses identical and facing +z.
  sample.TrackerPoses[0] = {0, {kIdentity, {0.8f, 2.0f, -0.8f}}, {kIdentity, {0.8f, 2.0f, -0.8f}}};
  sample.TrackerDescs[0] = {1.5f, 1.0f, 0.4f, 2.5f};
  return sample;
}

class RoomLayoutWindow : public ::testing::Test {
 protected:
  // A null session is a fatal failure in this helper; Stop undoes both steps in reverse order.
  void Start(const VirtualHeadsetScenario& scenario) {
    session_ = OpenVirtualSession(scenario);
    ASSERT_NE(session_, nullptr);
    StartHarness(harness_);
  }

  void Stop() {
    StopHarness(harness_);
    CloseVirtualSession(session_);
  }

  // TearDown stops whatever Start opened, so tests that end with a started session need no
  // explicit Stop.
  void TearDown() override { Stop(); }

  // The lambda captures this, so changes to sample_ or showSensors_ between frames take effect on
  // the next draw, and the checkbox writes through showSensors_.
  std::function<void()> Draw() {
    return [this] {
      RuntimeState runtime;
      // The runtime state is read again each frame, so a scenario set with
      // SetVirtualHeadsetScenario shows up on the frames that follow.
      ReadRuntimeState(session_, 1.0f, runtime);
      DrawRoomLayoutWindow(runtime, sample_, showSensors_);
    };
  }

  ImGuiWindow* Window() { return ImGui::FindWindowByName("Room Layout"); }

  // Vertices of the plan (drawn clipped to its rectangle, apart from the
  // legend's marks, which share its colours) in the given colour.
  int VerticesOfColour(ImU32 colour) {
    const ImDrawList& list = *Window()->DrawList;
    const PlanArea area = PlanAreaOf(Window());
    std::set<unsigned> seen;
    int count = 0;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      // A command belongs to the plan when its clip rectangle starts at the plan's top within half
      // a pixel.
      if (std::fabs(cmd.ClipRect.y - area.Y0) > 0.5f) continue;
      for (unsigned i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; ++i) {
        // Indices are relative to the command's VtxOffset; the set counts a vertex shared by
        // several triangles once, so a quad gives four.
        const unsigned v = list.IdxBuffer[static_cast<int>(i)] + cmd.VtxOffset;
        if (seen.insert(v).second && list.VtxBuffer[static_cast<int>(v)].col == colour) ++count;
      }
    }
    return count;
  }

  // The plan's rectangle: below the checkbox (and the line naming what the
  // runtime does not report, unreported_), above the scale bar and legend.
  PlanArea PlanAreaOf(ImGuiWindow* window) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // Below one frame-high checkbox row plus item spacing.
    ImVec2 start(window->DC.CursorStartPos.x,
                 window->DC.CursorStartPos.y + ImGui::GetFrameHeight() + style.ItemSpacing.y);
    // The notice wraps at the content width, so its height is measured with the same wrap width.
    if (!unreported_.empty()) {
      const float wrap = window->ContentRegionRect.Max.x - start.x;
      start.y +=
          ImGui::CalcTextSize(unreported_.c_str(), nullptr, false, wrap).y + style.ItemSpacing.y;
    }
    const ImVec2 room(window->ContentRegionRect.Max.x - start.x,
                      window->ContentRegionRect.Max.y - start.y);
    // The legend height is taken for a width of at least kMinPlanSide; RoomPlanArea then places
    // the plan within the room above the legend.
    return RoomPlanArea(start, room, RoomLegendHeight(std::max(room.x, kMinPlanSide)),
                        style.ItemSpacing.y);
  }

  // Where the window put a room point: the plan fits the padded box of the
  // given points into the rectangle below the checkbox.
  ImVec2 ExpectedScreenPoint(const std::vector<ovrVector3f>& boxPoints, const ovrVector3f& p) {
    // Pads with kViewMargin and fits into the same rectangle as the plan, so the result matches a
    // drawn vertex when boxPoints are the points that sized the window's view.
    ImGuiWindow* window = Window();
    ViewBounds bounds = EmptyViewBounds();
    for (const ovrVector3f& q : boxPoints) ExtendViewBounds(bounds, q);
    EnlargeViewBounds(bounds, kViewMargin);
    PlanProjection projection{};
    EXPECT_TRUE(MakePlanProjection(bounds, PlanAreaOf(window), projection));
    return ProjectRoomPoint(projection, p);
  }

  bool HasVertexNear(ImU32 colour, const ImVec2& at, float distance) {
    for (const ImDrawVert& v : Window()->DrawList->VtxBuffer) {
      // The match is a square of half-side distance around the point, not a circle.
      if (v.col == colour && std::fabs(v.pos.x - at.x) <= distance &&
          std::fabs(v.pos.y - at.y) <= distance) {
        return true;
      }
    }
    return false;
  }

  bool AllVerticesFinite() {
    for (const ImDrawVert& v : Window()->DrawList->VtxBuffer) {
      if (!std::isfinite(v.pos.x) || !std::isfinite(v.pos.y)) return false;
    }
    return true;
  }

  ImGuiHarness harness_;
  ovrSession session_ = nullptr;
  TrackingSample sample_ = SceneSample();
  bool showSensors_ = true;
  std::string unreported_;
};

TEST_F(RoomLayoutWindow, DrawsOutlinesMarkersAndWedgesUntilSensorsAreHidden) {
  Start(SmallRoom());
  RunFrames(harness_, 3, Draw());
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(harness_.LastFrameWindows, std::vector<std::string>{"Room Layout"});
  EXPECT_TRUE(harness_.WindowText["Room Layout"].find("Show Sensors") != std::string::npos);

  const std::vector<ovrVector3f> shownBox{kSquare[0], kSquare[1], kSquare[2], kSquare[3],
                                          sample_.TrackerPoses[0].LeveledPose.Position};
  EXPECT_TRUE(HasVertexNear(kOuterBoundaryColor, ExpectedScreenPoint(shownBox, kSquare[2]), 2.0f));
  EXPECT_TRUE(HasVertexNear(kPlayAreaColor, ExpectedScreenPoint(shownBox, kInnerSquare[2]), 2.0f));
  for (ImU32 colour : {kHeadCircleColor, kOriginCircleColor, kAxisYColor, kAxisZColor, kSensorColor,
                       kSensorWedgeColor}) {
    EXPECT_GT(VerticesOfColour(colour), 0) << std::hex << colour;
  }
  // The wedge is one quad: four vertices in the fill colour.
  EXPECT_EQ(VerticesOfColour(kSensorWedgeColor), 4);

  // Clicking toggles showSensors_ through the checkbox; the next frame draws with the new value.
  ASSERT_TRUE(ClickItem(harness_, "Room Layout", "Show Sensors", Draw()));
  EXPECT_FALSE(showSensors_);
  RunFrame(harness_, Draw());
  EXPECT_EQ(VerticesOfColour(kSensorWedgeColor), 0);
  EXPECT_EQ(VerticesOfColour(kSensorColor), 0);
  EXPECT_GT(VerticesOfColour(kHeadCircleColor), 0);
  // Without the sensor the box is the boundary's alone.
  EXPECT_TRUE(HasVertexNear(kOuterBoundaryColor, ExpectedScreenPoint(kSquare, kSquare[2]), 2.0f));

  ASSERT_TRUE(ClickItem(harness_, "Room Layout", "Show Sensors", Draw()));
  EXPECT_TRUE(showSensors_);
  // Showing sensors again restores the single four-vertex wedge.
  RunFrame(harness_, Draw());
  EXPECT_EQ(VerticesOfColour(kSensorWedgeColor), 4);
}

TEST_F(RoomLayoutWindow, WithoutBoundaryTheDevicesAreDrawnAndTheMissingPartsNamed) {
  VirtualHeadsetScenario scenario = SmallRoom();
  // With no boundary and hidden sensors, the devices size the view; the one-sensor scenario still
  // reports its sensor, so the notice names only the two outlines.
  scenario.Boundary = false;
  Start(scenario);
  showSensors_ = false;
  // Must equal the window's notice, so PlanAreaOf moves the plan's top below it.
  unreported_ = "Not reported by the runtime: outer boundary, play area";
  RunFrames(harness_, 3, Draw());
  for (ImU32 colour : {kPlayAreaColor, kSensorColor, kSensorWedgeColor}) {
    EXPECT_EQ(VerticesOfColour(colour), 0) << std::hex << colour;
  }
  for (ImU32 colour : {kHeadCircleColor, kOriginCircleColor, kAxisYColor, kAxisZColor}) {
    EXPECT_GT(VerticesOfColour(colour), 0) << std::hex << colour;
  }
  EXPECT_NE(harness_.WindowText["Room Layout"].find(
                "Not reported by the runtime: outer boundary, play area"),
            std::string::npos)
      << harness_.WindowText["Room Layout"];
}

TEST_F(RoomLayoutWindow, UsesOnlyThePointsTheSecondQueryFetched) {
  // The same room, once with a runtime that reports more points on the
  // fetch than it announced: the outlines come out the same.
  Start(SmallRoom());
  RunFrames(harness_, 3, Draw());
  const int white = VerticesOfColour(kOuterBoundaryColor);
  const int cyan = VerticesOfColour(kPlayAreaColor);
  VirtualHeadsetScenario growing = SmallRoom();
  // The runtime will report five more points on the fetch than on the count query.
  growing.BoundaryExtraPointsOnFetch = 5;
  SetVirtualHeadsetScenario(growing);
  // Two frames, so the changed scenario is read and drawn.
  RunFrames(harness_, 2, Draw());
  // Equal vertex counts show the extra points were drawn for neither outline.
  EXPECT_EQ(VerticesOfColour(kOuterBoundaryColor), white);
  EXPECT_EQ(VerticesOfColour(kPlayAreaColor), cyan);
  EXPECT_GT(cyan, 0);
}

TEST_F(RoomLayoutWindow, AnImplausibleBoundaryCountIsNotFetched) {
  VirtualHeadsetScenario scenario = SmallRoom();
  // An empty outer boundary gives the baseline: the notice names the outer boundary and the plan
  // has no outer outline.
  scenario.OuterBoundary = std::vector<ovrVector3f>();
  Start(scenario);
  unreported_ = "Not reported by the runtime: outer boundary";
  RunFrames(harness_, 3, Draw());
  const int whiteWithoutOuter = VerticesOfColour(kOuterBoundaryColor);
  // 70000 points, all at (3, 0, 3) outside kSquare; if fetched they would add outer-boundary
  // vertices and widen the view.
  scenario.OuterBoundary = std::vector<ovrVector3f>(70000, ovrVector3f{3.0f, 0.0f, 3.0f});
  SetVirtualHeadsetScenario(scenario);
  RunFrames(harness_, 2, Draw());
  // unreported_ is unchanged, so the play-area check also relies on the window showing the same
  // notice: a count this large is treated like no outer boundary.
  EXPECT_EQ(VerticesOfColour(kOuterBoundaryColor), whiteWithoutOuter);
  EXPECT_GT(VerticesOfColour(kPlayAreaColor), 0);
}

TEST_F(RoomLayoutWindow, NonFiniteRuntimeValuesLeaveNoNonFiniteVertex) {
  for (NonFiniteKind kind : {NonFiniteKind::NaN, NonFiniteKind::Infinity}) {
    SCOPED_TRACE(static_cast<int>(kind));
    VirtualHeadsetScenario scenario = SmallRoom();
    // The runtime's values are made non-finite of the given kind, and four sensors are reported.
    scenario.NonFinite = kind;
    scenario.SensorCount = 4;
    Start(scenario);
    // The sample is captured from that same runtime, so the drawn devices and sensors come from it
    // instead of from SceneSample.
    CaptureSample(session_, 0.0, sample_);
    RunFrames(harness_, 3, Draw());
    EXPECT_TRUE(AllVerticesFinite());
    // The finite rest of the room is still drawn.
    EXPECT_GT(VerticesOfColour(kPlayAreaColor), 0);
    EXPECT_GT(VerticesOfColour(kOriginCircleColor), 0);
    // Stopped here so the next kind starts a fresh session; the last Start below is stopped by
    // TearDown.
    Stop();
  }
  // A sample with NaN everywhere in a room with a finite boundary.
  Start(SmallRoom());
  // Every float-sized slot of the sample, integer fields included, is overwritten with NaN's bit
  // pattern.
  std::vector<float> poison(sizeof(TrackingSample) / sizeof(float), kNaN);
  std::memcpy(&sample_, poison.data(), poison.size() * sizeof(float));
  // As an integer those bits are no usable count, so it is reset and four sensor slots full of NaN
  // are read.
  sample_.TrackerCount = 4;
  RunFrames(harness_, 3, Draw());
  EXPECT_TRUE(AllVerticesFinite());
  // The boundary comes from the runtime, not from the sample, so it is still drawn while the NaN
  // head is not.
  EXPECT_GT(VerticesOfColour(kOuterBoundaryColor), 0);
  EXPECT_EQ(VerticesOfColour(kHeadCircleColor), 0);
}

}  // namespace

}  // namespace telvane
