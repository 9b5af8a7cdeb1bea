/*
 * Checks BuildRoomPlan, which turns an outer boundary, a play area and one TrackingSample into a
 * flat list of shapes whose points are already projected into the plan area. Shapes come in a
 * fixed order: the two outlines, then a circle and three axis lines for each of the left hand,
 * right hand, head and calibrated origin, then, when sensors are shown, a circle, a filled wedge
 * quad and two edge lines per sensor. Each shape finds its points in RoomPlan::Points through
 * FirstPoint and PointCount, so the tests compare kind, colour and point count through
 * ShapeSummary and read positions with PointOf. Other tests cover which points size the view,
 * dimming of untracked devices, UnreportedRoomParts' text and how non-finite input drops only the
 * shapes it affects.
 */
#include "panels/room_layout_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace telvane {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Quaternions are stored x, y, z, w, so this is the identity rotation.
constexpr ovrQuatf kIdentity{0.0f, 0.0f, 0.0f, 1.0f};
const PlanArea kArea{0.0f, 0.0f, 400.0f, 200.0f};

const std::vector<ovrVector3f> kSquare{{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
const std::vector<ovrVector3f> kInnerSquare{{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}};

ovrPosef PoseAt(float x, float y, float z, ovrQuatf q = kIdentity) { return {q, {x, y, z}}; }

// Zero flags, and the raw and levelled poses share the position; only the levelled pose takes the
// given orientation, the raw one stays unturned.
ovrTrackerPose SensorAt(float x, float y, float z, ovrQuatf leveled = kIdentity) {
  return {0, PoseAt(x, y, z), PoseAt(x, y, z, leveled)};
}

// Hands, head and origin inside the square, and one sensor.
TrackingSample SceneSample() {
  // Starts from zero, so no flag or sensor slot is set unless listed below.
  TrackingSample sample{};
  sample.TrackingState.HandPoses[0].ThePose = PoseAt(-0.3f, 1.0f, 0.0f);
  sample.TrackingState.HandPoses[1].ThePose = PoseAt(0.3f, 1.0f, 0.0f);
  sample.TrackingState.HeadPose.ThePose = PoseAt(0.0f, 1.7f, 0.0f);
  sample.TrackingState.CalibratedOrigin = PoseAt(0.0f, 0.0f, 0.0f);
  constexpr uint32_t kTracked = ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
  sample.TrackingState.HandStatusFlags[0] = kTracked;
  sample.TrackingState.HandStatusFlags[1] = kTracked;
  sample.TrackingState.StatusFlags = kTracked;
  sample.TrackerCount = 1;
  sample.TrackerPoses[0] = SensorAt(0.5f, 2.0f, -0.5f);
  // Horizontal field of view 1.5 rad, vertical 1.0 rad, near 0.4 m, far 2.5 m.
  sample.TrackerDescs[0] = {1.5f, 1.0f, 0.4f, 2.5f};
  return sample;
}

// Keeps only what the draw-order tests compare; positions are checked separately through PointOf.
struct ShapeSummary {
  PlanShapeKind Kind;
  ImU32 Color;
  int PointCount;
  bool operator==(const ShapeSummary&) const = default;
};

std::vector<ShapeSummary> Summarise(const RoomPlan& plan) {
  std::vector<ShapeSummary> summary;
  for (const PlanShape& shape : plan.Shapes) {
    summary.push_back({shape.Kind, shape.Color, shape.PointCount});
  }
  return summary;
}

// The four shapes one pose contributes, in order: its circle with a single centre point, then its
// x, y and z axis lines of two points each in fixed axis colours.
std::vector<ShapeSummary> PoseMarker(ImU32 circle) {
  return {{PlanShapeKind::Circle, circle, 1},
          {PlanShapeKind::Line, kAxisXColor, 2},
          {PlanShapeKind::Line, kAxisYColor, 2},
          {PlanShapeKind::Line, kAxisZColor, 2}};
}

const std::vector<ShapeSummary> kSensorMarker{{PlanShapeKind::Circle, kSensorColor, 1},
                                              {PlanShapeKind::QuadFilled, kSensorWedgeColor, 4},
                                              {PlanShapeKind::Line, kSensorColor, 2},
                                              {PlanShapeKind::Line, kSensorColor, 2}};

std::vector<ShapeSummary> Concat(std::initializer_list<std::vector<ShapeSummary>> parts) {
  std::vector<ShapeSummary> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// shape indexes plan.Shapes and index the point within that shape, so index 0 of a circle is its
// centre.
ImVec2 PointOf(const RoomPlan& plan, int shape, int index) {
  return plan.Points[plan.Shapes[shape].FirstPoint + index];
}

void ExpectAllPointsFinite(const RoomPlan& plan) {
  for (const ImVec2& p : plan.Points) {
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << p.x << ", " << p.y;
  }
}

TEST(RoomLayoutPlan, DrawsOutlinesThenHandsHeadOriginThenSensorsInTheirColours) {
  const TrackingSample sample = SceneSample();
  // Every device in SceneSample lies inside kSquare, so the boundary alone sets the view;
  // kInnerSquare has three points and gives a three-point outline.
  const RoomPlan shown = BuildRoomPlan(kSquare, kInnerSquare, sample, true, kArea);
  const std::vector<ShapeSummary> outlines{{PlanShapeKind::ClosedPolyline, kOuterBoundaryColor, 4},
                                           {PlanShapeKind::ClosedPolyline, kPlayAreaColor, 3}};
  const auto poses = Concat({PoseMarker(kLeftHandColor), PoseMarker(kRightHandColor),
                             PoseMarker(kHeadCircleColor), PoseMarker(kOriginCircleColor)});
  EXPECT_EQ(Summarise(shown), Concat({outlines, poses, kSensorMarker}));

  // Hiding sensors drops only the trailing sensor marker; outlines and pose markers are unchanged.
  const RoomPlan hidden = BuildRoomPlan(kSquare, kInnerSquare, sample, false, kArea);
  EXPECT_EQ(Summarise(hidden), Concat({outlines, poses}));
}

TEST(RoomLayoutPlan, OutlinePointsAreTheProjectedBoundary) {
  // A zeroed sample puts every device at the origin, inside the square, so the view is kSquare
  // padded to 2.4 m: 83.3 px per metre, with 100 px spare on each side in x.
  const RoomPlan plan = BuildRoomPlan(kSquare, {}, TrackingSample{}, false, kArea);
  ASSERT_EQ(plan.Shapes[0].Kind, PlanShapeKind::ClosedPolyline);
  // -1 maps to 100 + 0.2 x 83.3, about 116.667, and 1 to 100 + 2.2 x 83.3, about 283.333; z maps
  // to y the same way without the offset, in the boundary's own point order.
  const ImVec2 expected[] = {
      {116.667f, 16.667f}, {283.333f, 16.667f}, {283.333f, 183.333f}, {116.667f, 183.333f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(PointOf(plan, 0, i).x, expected[i].x, 1e-3);
    EXPECT_NEAR(PointOf(plan, 0, i).y, expected[i].y, 1e-3);
  }
}

TEST(RoomLayoutPlan, WithoutAreaOrShownSensorTheViewFitsTheDevices) {
  TrackingSample noSensor = SceneSample();
  noSensor.TrackerCount = 0;
  for (const TrackingSample& sample : {SceneSample(), noSensor}) {
    // Hidden sensors, or none: the devices are drawn, in a view sized by them.
    const bool showSensors = sample.TrackerCount == 0;
    const RoomPlan plan = BuildRoomPlan({}, {}, sample, showSensors, kArea);
    EXPECT_TRUE(plan.SizedByDevices);
    EXPECT_EQ(Summarise(plan),
              Concat({PoseMarker(kLeftHandColor), PoseMarker(kRightHandColor),
                      PoseMarker(kHeadCircleColor), PoseMarker(kOriginCircleColor)}));
    // x from -0.8 to 0.8 and z from -0.5 to 0.5: the 1 m depth fills the
    // 200 px height, the left hand at x -0.3 lies 0.5 m right of the view's
    // left edge, which is centred.
    EXPECT_NEAR(plan.PixelsPerMetre, 200.0f, 1e-3);
    // Shape 0 is the left hand's circle, as there are no outlines.
    EXPECT_NEAR(PointOf(plan, 0, 0).x, 200.0f - 0.3f * 200.0f, 1e-3);
    EXPECT_NEAR(PointOf(plan, 0, 0).y, 100.0f, 1e-3);
  }
  // A boundary sizes the view as before.
  EXPECT_FALSE(BuildRoomPlan(kSquare, {}, SceneSample(), false, kArea).SizedByDevices);
  // Nothing placeable at all: no plan.
  TrackingSample lost{};
  const ovrPosef nowhere = PoseAt(kNaN, 0, kNaN);
  lost.TrackingState.HandPoses[0].ThePose = nowhere;
  lost.TrackingState.HandPoses[1].ThePose = nowhere;
  lost.TrackingState.HeadPose.ThePose = nowhere;
  lost.TrackingState.CalibratedOrigin = nowhere;
  // Each boundary point has a non-finite x or z, so neither outline adds to the view either, and
  // with no box the plan holds no shapes at all.
  const std::vector<ovrVector3f> unusable{{kNaN, 0, 0}, {0, 0, kInf}};
  EXPECT_TRUE(BuildRoomPlan(unusable, unusable, lost, true, kArea).Shapes.empty());
}

TEST(RoomLayoutPlan, DevicesWhosePositionIsNotTrackedAreDimmed) {
  TrackingSample sample = SceneSample();
  // Orientation alone is not enough: the right hand lacks the position flag and the head has no
  // flags, so both are dimmed, while the origin marker keeps its colour even with StatusFlags
  // cleared.
  sample.TrackingState.HandStatusFlags[1] = ovrStatus_OrientationTracked;
  sample.TrackingState.StatusFlags = 0;
  const RoomPlan plan = BuildRoomPlan(kSquare, {}, sample, false, kArea);
  std::vector<ShapeSummary> dimmedRight = PoseMarker(kRightHandColor);
  std::vector<ShapeSummary> dimmedHead = PoseMarker(kHeadCircleColor);
  // The whole marker is dimmed, axis lines included, not just the circle.
  for (auto* marker : {&dimmedRight, &dimmedHead}) {
    for (ShapeSummary& shape : *marker) shape.Color = UntrackedColor(shape.Color);
  }
  EXPECT_EQ(Summarise(plan), Concat({{{PlanShapeKind::ClosedPolyline, kOuterBoundaryColor, 4}},
                                     PoseMarker(kLeftHandColor),
                                     dimmedRight,
                                     dimmedHead,
                                     PoseMarker(kOriginCircleColor)}));
  // In this example the top byte drops from 0xFF to 0x50 and the other three bytes are kept.
  EXPECT_EQ(UntrackedColor(0xFF3399FF), 0x503399FFu);
}

TEST(RoomLayoutPlan, NamesThePartsTheRuntimeDoesNotReport) {
  struct Case {
    bool Outer, PlayArea, Sensors;
    const char* Line;
  };
  // Missing parts are named in a fixed order, joined by commas; when all three are reported the
  // line is empty.
  const Case cases[] = {
      {true, true, true, ""},
      {true, false, true, "Not reported by the runtime: play area"},
      {false, false, false, "Not reported by the runtime: outer boundary, play area, sensors"},
      {false, true, false, "Not reported by the runtime: outer boundary, sensors"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnreportedRoomParts(c.Outer, c.PlayArea, c.Sensors), c.Line);
  }
}

TEST(RoomLayoutPlan, ASingleShownSensorGivesAPlanAroundIt) {
  TrackingSample sample = SceneSample();
  sample.TrackerPoses[0] = SensorAt(3.0f, 2.0f, 4.0f);
  // No boundary and a shown sensor: the devices near the origin do not enter the box, or it would
  // span from them to the sensor instead of being 0.4 m.
  const RoomPlan plan = BuildRoomPlan({}, {}, sample, true, kArea);
  // The 0.4 m box around the sensor fills the 200 px height, centred.
  const auto poses = Concat({PoseMarker(kLeftHandColor), PoseMarker(kRightHandColor),
                             PoseMarker(kHeadCircleColor), PoseMarker(kOriginCircleColor)});
  ASSERT_EQ(Summarise(plan), Concat({poses, kSensorMarker}));
  // The sixteen pose shapes come first, so shape 16 is the sensor's circle.
  const ImVec2 centre = PointOf(plan, 16, 0);
  EXPECT_NEAR(centre.x, 200.0f, 1e-3);
  EXPECT_NEAR(centre.y, 100.0f, 1e-3);
  // At 500 px per metre the devices, several metres away, project far off the plan but must stay
  // finite.
  ExpectAllPointsFinite(plan);
}

TEST(RoomLayoutPlan, ShownSensorsWidenThePlanAndHiddenOnesDoNot) {
  TrackingSample sample = SceneSample();
  // Five metres along x, well outside kSquare; the identity levelled orientation opens its wedge
  // along +z.
  sample.TrackerPoses[0] = SensorAt(5.0f, 2.0f, 0.0f);
  const RoomPlan hidden = BuildRoomPlan(kSquare, {}, sample, false, kArea);
  const RoomPlan shown = BuildRoomPlan(kSquare, {}, sample, true, kArea);
  // Hidden, the sensor leaves the view as in OutlinePointsAreTheProjectedBoundary.
  EXPECT_NEAR(PointOf(hidden, 0, 0).x, 116.667f, 1e-3);
  // Shown: x from -1.2 to 5.2 fills the 400 px width.
  EXPECT_NEAR(PointOf(shown, 0, 0).x, 400.0f * 0.2f / 6.4f, 1e-3);
  // Shape 17 is the sensor's circle, after the outline and sixteen pose shapes, 6.2 m from the
  // left edge. Only its position widens the box: if the 2.5 m wedge counted, the box would grow
  // and these pixel positions would not hold.
  EXPECT_NEAR(PointOf(shown, 17, 0).x, 400.0f * 6.2f / 6.4f, 1e-3);
}

TEST(RoomLayoutPlan, PoseMarkerAxesAreTwentyCentimetresAndDropHeight) {
  const float h = std::sqrt(0.5f);
  // Hands stay at the zeroed origin; only the head gets a quarter turn, and the position flag so
  // it is drawn undimmed.
  TrackingSample sample{};
  sample.TrackingState.HeadPose.ThePose = PoseAt(0.0f, 1.7f, 0.0f, {0.0f, h, 0.0f, h});
  sample.TrackingState.StatusFlags = ovrStatus_PositionTracked;
  const RoomPlan plan = BuildRoomPlan(kSquare, {}, sample, false, kArea);
  // Shapes: outline, left hand (4), right hand (4), then the head's circle
  // and its x, y and -z axis lines.
  const int head = 9;
  ASSERT_EQ(plan.Shapes[head].Color, kHeadCircleColor);
  const ImVec2 c = PointOf(plan, head, 0);
  EXPECT_NEAR(c.x, 200.0f, 1e-3);
  EXPECT_NEAR(c.y, 100.0f, 1e-3);
  // The 0.2 m axis at the 2.4 m box's 200 / 2.4 px per metre, about 16.7 px.
  const float axis = 0.2f * 200.0f / 2.4f;  // pixels
  struct Case {
    int shape;
    float dx;
    float dy;
  };
  // A quarter turn about y: x points along -z (up the screen), -z along -x
  // (left) and y straight up, which shrinks to a point.
  for (const Case& e :
       {Case{head + 1, 0.0f, -axis}, Case{head + 2, 0.0f, 0.0f}, Case{head + 3, -axis, 0.0f}}) {
    SCOPED_TRACE(e.shape);
    // Each axis line starts at exactly the circle's projected centre, hence the exact comparison.
    EXPECT_EQ(PointOf(plan, e.shape, 0).x, c.x);
    EXPECT_EQ(PointOf(plan, e.shape, 0).y, c.y);
    EXPECT_NEAR(PointOf(plan, e.shape, 1).x, c.x + e.dx, 1e-3);
    EXPECT_NEAR(PointOf(plan, e.shape, 1).y, c.y + e.dy, 1e-3);
  }
}

TEST(RoomLayoutPlan, SensorSitsAtItsPoseAndOpensAlongItsLevelledOrientation) {
  const float h = std::sqrt(0.5f);
  TrackingSample sample{};
  sample.TrackerCount = 1;
  // The tilted pose sits elsewhere and faces elsewhere; the levelled pose
  // faces -x and gives the bounds.
  sample.TrackerPoses[0] = {0, PoseAt(1.0f, 2.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f}),
                            PoseAt(0.0f, 2.0f, 0.0f, {0.0f, -h, 0.0f, h})};
  sample.TrackerDescs[0] = {1.5f, 1.0f, 0.4f, 2.5f};
  const RoomPlan plan = BuildRoomPlan(kSquare, {}, sample, true, kArea);
  // The sensor's shapes follow the outline and the sixteen pose shapes; four of its own make up
  // the total.
  const int sensor = 1 + 16;
  ASSERT_EQ(plan.Shapes.size(), static_cast<size_t>(sensor + 4));
  const float scale = 200.0f / 2.4f;
  const ImVec2 c = PointOf(plan, sensor, 0);
  // The circle sits at the raw pose, x = 1, not at the levelled pose's x = 0.
  EXPECT_NEAR(c.x, 200.0f + 1.0f * scale, 1e-3);
  EXPECT_NEAR(c.y, 100.0f, 1e-3);
  // Half the 1.5 rad field is 0.75 rad; the far corners lie 2.5 m along -x and 2.5 x tan(0.75) m
  // to either side, measured from the drawn centre.
  const float side = 2.5f * std::tan(0.75f) * scale;
  // Points 1 and 2 of the wedge quad are its far corners.
  const ImVec2 farMinus = PointOf(plan, sensor + 1, 1);
  const ImVec2 farPlus = PointOf(plan, sensor + 1, 2);
  EXPECT_NEAR(farMinus.x, c.x - 2.5f * scale, 1e-2);
  EXPECT_NEAR(farMinus.y, c.y + side, 1e-2);
  EXPECT_NEAR(farPlus.x, c.x - 2.5f * scale, 1e-2);
  EXPECT_NEAR(farPlus.y, c.y - side, 1e-2);
  // The edges run from the centre to the far corners.
  EXPECT_EQ(PointOf(plan, sensor + 2, 0).x, c.x);
  EXPECT_EQ(PointOf(plan, sensor + 2, 1).x, farMinus.x);
  EXPECT_EQ(PointOf(plan, sensor + 3, 1).y, farPlus.y);
}

TEST(RoomLayoutPlan, NonFiniteValuesDropOnlyTheShapesTheyWouldBreak) {
  TrackingSample sample = SceneSample();
  sample.TrackingState.HandPoses[0].ThePose.Position.x = kNaN;          // whole marker
  sample.TrackingState.HeadPose.ThePose.Orientation = {kInf, 0, 0, 1};  // axis lines
  sample.TrackerCount = 3;
  sample.TrackerPoses[1] = SensorAt(0.0f, 1.0f, 0.0f);
  sample.TrackerDescs[1] = {kNaN, 1.0f, 0.4f, 2.5f};    // wedge and edges
  sample.TrackerPoses[2] = SensorAt(kInf, 1.0f, 0.0f);  // whole marker
  std::vector<ovrVector3f> outer = kSquare;
  outer[2].z = kNaN;
  // The NaN outer vertex drops only that vertex, leaving a three-point outer outline; the
  // play-area outline keeps its three points.
  const RoomPlan plan = BuildRoomPlan(outer, kInnerSquare, sample, true, kArea);
  const std::vector<ShapeSummary> expected = Concat({
      {{PlanShapeKind::ClosedPolyline, kOuterBoundaryColor, 3},
       {PlanShapeKind::ClosedPolyline, kPlayAreaColor, 3}},
      PoseMarker(kRightHandColor),
      {{PlanShapeKind::Circle, kHeadCircleColor, 1}},
      PoseMarker(kOriginCircleColor),
      kSensorMarker,
      {{PlanShapeKind::Circle, kSensorColor, 1}},
  });
  EXPECT_EQ(Summarise(plan), expected);
  // Whatever survives must project to finite points.
  ExpectAllPointsFinite(plan);
}

TEST(RoomLayoutPlan, ReadsNoMoreSensorsThanTheSampleStores) {
  TrackingSample sample = SceneSample();
  sample.TrackerCount = 9;
  // Nine sensors are claimed, but only kMaxStoredTrackers slots are filled.
  for (uint32_t i = 0; i < kMaxStoredTrackers; ++i) {
    sample.TrackerPoses[i] = SensorAt(0.1f * i, 1.0f, 0.0f);
    sample.TrackerDescs[i] = {1.0f, 1.0f, 0.2f, 1.0f};
  }
  const RoomPlan plan = BuildRoomPlan(kSquare, {}, sample, true, kArea);
  // One outline, sixteen pose shapes, then four sensor markers: the count of 9 is not followed
  // past the stored slots.
  EXPECT_EQ(plan.Shapes.size(), 1 + 16 + 4 * kSensorMarker.size());
}

}  // namespace

}  // namespace telvane
