/*
 * Checks the geometry behind the room plan: a view box is grown from room points and padded by
 * kViewMargin (0.2 m per side here), then MakePlanProjection fits its x and z extent into a screen
 * rectangle that ProjectRoomPoint maps points through, dropping height. A box is built with
 * EmptyViewBounds, ExtendViewBounds and EnlargeViewBounds in that order before a projection is
 * made. MakePlanProjection refuses boxes or areas with no usable extent. Further tests pin
 * IsDrawable's finiteness rule and the four ground corners SensorWedgeCorners spans for a sensor's
 * horizontal field of view between its near and far distances.
 */
#include "panels/room_layout_math.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "math/vector_math.h"

namespace telvane {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Grows the box from empty over every point and pads it last, so the margin is added once, to the
// final extent; the no-point case below passes an empty list through here.
ViewBounds PaddedBoundsOf(const std::vector<ovrVector3f>& points) {
  ViewBounds bounds = EmptyViewBounds();
  for (const ovrVector3f& p : points) ExtendViewBounds(bounds, p);
  EnlargeViewBounds(bounds, kViewMargin);
  return bounds;
}

// Fails the calling test, but still returns the zeroed projection, when MakePlanProjection refuses
// the box.
PlanProjection ProjectionOf(const ViewBounds& bounds, const PlanArea& area) {
  PlanProjection projection{};
  EXPECT_TRUE(MakePlanProjection(bounds, area, projection));
  return projection;
}

void ExpectNear(const ovrVector3f& actual, const ovrVector3f& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(RoomLayoutBounds, SquareBoundaryInAWideAreaIsCentredHorizontally) {
  const ViewBounds bounds = PaddedBoundsOf(
      {{-1.0f, 0.5f, -1.0f}, {1.0f, 0.5f, -1.0f}, {1.0f, 0.5f, 1.0f}, {-1.0f, 0.5f, 1.0f}});
  EXPECT_FLOAT_EQ(bounds.Min.x, -1.2f);
  EXPECT_FLOAT_EQ(bounds.Max.x, 1.2f);
  EXPECT_FLOAT_EQ(bounds.Min.z, -1.2f);
  EXPECT_FLOAT_EQ(bounds.Max.z, 1.2f);

  // Rx and Rz are the padded extents along x and z, 2.4 m each. The 400 by 200 area is wider than
  // the square box, so the height sets the scale at 200 / 2.4, about 83.3 px per metre, and z =
  // -1.2 lands on the area's top edge.
  const PlanProjection projection = ProjectionOf(bounds, {0.0f, 0.0f, 400.0f, 200.0f});
  EXPECT_FLOAT_EQ(projection.Rx, 2.4f);
  EXPECT_FLOAT_EQ(projection.Rz, 2.4f);

  const ImVec2 corner = ProjectRoomPoint(projection, {-1.0f, 0.0f, -1.0f});
  // The corner sits 0.2 m inside the padded edge on both axes: 0.2 x 83.3 is about 16.7 px, added
  // to the 100 px offset in x only.
  EXPECT_NEAR(corner.x, 100.0 + 200.0 * 0.2 / 2.4, 1e-3);
  EXPECT_NEAR(corner.y, 200.0 * 0.2 / 2.4, 1e-3);
  // The padded box spans 200 pixels with 100 spare on either side; height
  // plays no part.
  const ImVec2 boxMin = ProjectRoomPoint(projection, {-1.2f, 7.0f, -1.2f});
  const ImVec2 boxMax = ProjectRoomPoint(projection, {1.2f, -7.0f, 1.2f});
  EXPECT_NEAR(boxMin.x, 100.0f, 1e-3);
  EXPECT_NEAR(boxMin.y, 0.0f, 1e-3);
  EXPECT_NEAR(boxMax.x, 300.0f, 1e-3);
  EXPECT_NEAR(boxMax.y, 200.0f, 1e-3);
}

TEST(RoomLayoutBounds, BoundaryAtNegativeXDoesNotStretchToTheOrigin) {
  const ViewBounds bounds = PaddedBoundsOf(
      {{-3.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 1.0f}, {-3.0f, 0.0f, 1.0f}});
  EXPECT_FLOAT_EQ(bounds.Min.x, -3.2f);
  EXPECT_FLOAT_EQ(bounds.Max.x, -0.8f);
  const PlanProjection projection = ProjectionOf(bounds, {0.0f, 0.0f, 400.0f, 200.0f});
  // The box is 2.4 m square again, so its right edge at x = -0.8 maps to 300 px; the origin, 0.8 m
  // further right, projects past the plan instead of being pulled into the box.
  EXPECT_NEAR(ProjectRoomPoint(projection, {-0.8f, 0.0f, 0.0f}).x, 300.0f, 1e-3);
  EXPECT_GT(ProjectRoomPoint(projection, {0.0f, 0.0f, 0.0f}).x, 300.0f);
}

TEST(RoomLayoutBounds, ExtendsPerAxisInEitherDirection) {
  ViewBounds bounds = EmptyViewBounds();
  EXPECT_FALSE(HoldsAnyPoint(bounds));
  // The empty box is inverted, so the first point extended sets both ends on every axis.
  EXPECT_EQ(bounds.Min.x, FLT_MAX);
  EXPECT_EQ(bounds.Max.y, -FLT_MAX);
  ExtendViewBounds(bounds, {2.0f, -1.0f, 3.0f});
  EXPECT_TRUE(HoldsAnyPoint(bounds));
  ExtendViewBounds(bounds, {-4.0f, 5.0f, 1.0f});
  // Zero tolerance: extending only copies coordinates, with no arithmetic to round.
  ExpectNear(bounds.Min, {-4.0f, -1.0f, 1.0f}, 0.0f);
  ExpectNear(bounds.Max, {2.0f, 5.0f, 3.0f}, 0.0f);
}

TEST(RoomLayoutBounds, PointsThatCannotBePlacedOnThePlanAreLeftOut) {
  // Each of these has a non-finite x or z, the two coordinates the plan draws, so ExtendViewBounds
  // skips the whole point, including a finite height.
  const ovrVector3f unusable[] = {{kNaN, 0.0f, 0.0f},
                                  {0.0f, 0.0f, kNaN},
                                  {kInf, 0.0f, 0.0f},
                                  {0.0f, 0.0f, -kInf},
                                  {kNaN, kNaN, kNaN}};
  ViewBounds bounds = EmptyViewBounds();
  for (const ovrVector3f& p : unusable) ExtendViewBounds(bounds, p);
  EXPECT_FALSE(HoldsAnyPoint(bounds));

  ExtendViewBounds(bounds, {1.0f, 2.0f, 3.0f});
  for (const ovrVector3f& p : unusable) ExtendViewBounds(bounds, p);
  ExpectNear(bounds.Min, {1.0f, 2.0f, 3.0f}, 0.0f);
  ExpectNear(bounds.Max, {1.0f, 2.0f, 3.0f}, 0.0f);

  // A bad height alone does not keep the point off the plan.
  ExtendViewBounds(bounds, {-1.0f, kInf, 4.0f});
  // x and z take the point, but the infinite height is not folded in, so y stays at 2.
  ExpectNear(bounds.Min, {-1.0f, 2.0f, 3.0f}, 0.0f);
  ExpectNear(bounds.Max, {1.0f, 2.0f, 4.0f}, 0.0f);
}

TEST(RoomLayoutBounds, PlanIsMadeOnlyForABoxWithUsableExtent) {
  const PlanArea area{0.0f, 0.0f, 400.0f, 200.0f};
  struct Case {
    const char* name;
    std::vector<ovrVector3f> points;
    PlanArea area;
    bool expected;
  };
  // 1e30 + 0.2 rounds back to 1e30, so the padded box has zero extent; -3e38 to 3e38 is an extent
  // of 6e38, past FLT_MAX, which overflows to infinity. Both are refused, as are the empty,
  // zero-height and NaN areas.
  const Case cases[] = {
      {"no point", {}, area, false},
      {"one point gives a 0.4 m box", {{5.0f, 0.0f, -5.0f}}, area, true},
      {"margin lost to rounding", {{1e30f, 0.0f, 1e30f}}, area, false},
      {"extent overflows", {{-3e38f, 0.0f, 0.0f}, {3e38f, 0.0f, 0.0f}}, area, false},
      {"only non-finite points", {{kNaN, 0.0f, kInf}}, area, false},
      {"empty area", {{0.0f, 0.0f, 0.0f}}, {0.0f, 0.0f, 0.0f, 0.0f}, false},
      {"area with no height", {{0.0f, 0.0f, 0.0f}}, {0.0f, 0.0f, 400.0f, 0.0f}, false},
      {"area at NaN", {{0.0f, 0.0f, 0.0f}}, {kNaN, 0.0f, 400.0f, 200.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanProjection projection{};
    EXPECT_EQ(MakePlanProjection(PaddedBoundsOf(c.points), c.area, projection), c.expected);
  }
  PlanProjection projection{};
  // One point padded by 0.2 m each way gives a 0.4 m square, whose extents are checked here.
  ASSERT_TRUE(MakePlanProjection(PaddedBoundsOf({{5.0f, 0.0f, -5.0f}}), area, projection));
  EXPECT_NEAR(projection.Rx, 0.4f, 1e-6);
  EXPECT_NEAR(projection.Rz, 0.4f, 1e-6);
}

TEST(RoomLayoutProjection, FillsTheWidthOrTheHeightAndCentresTheOtherAxis) {
  struct Case {
    const char* name;
    ViewBounds bounds;
    PlanArea area;
    ovrVector3f point;
    ImVec2 expected;
  };
  const Case cases[] = {
      // a = 4 > 2: 100 px per metre, plan 100 px high, 50 px spare above and below.
      {"wide box", {{0, 0, 0}, {4, 0, 1}}, {10, 20, 400, 200}, {2, 0, 0.5f}, {210, 120}},
      {"wide box, far corner", {{0, 0, 0}, {4, 0, 1}}, {10, 20, 400, 200}, {4, 0, 1}, {410, 170}},
      // a = 0.25 < 2: 50 px per metre, plan 50 px wide, 175 px spare on each side.
      {"tall box", {{0, 0, 0}, {1, 0, 4}}, {10, 20, 400, 200}, {0, 0, 0}, {185, 20}},
      {"tall box, far corner", {{0, 0, 0}, {1, 0, 4}}, {10, 20, 400, 200}, {1, 0, 4}, {235, 220}},
      // Equal aspects fill the height, with nothing spare.
      {"equal aspects", {{-1, 0, -1}, {1, 0, 0}}, {0, 0, 400, 200}, {0, 0, -0.5f}, {200, 100}},
      // Points outside the box land outside the plan, on the same scale.
      {"outside the box", {{0, 0, 0}, {4, 0, 1}}, {10, 20, 400, 200}, {-1, 0, -1}, {-90, -30}},
  };
  // For the outside case: x = 10 + (-1) x 100 = -90 and y = 20 + 50 + (-1) x 100 = -30; nothing
  // clamps the result to the area.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImVec2 screen = ProjectRoomPoint(ProjectionOf(c.bounds, c.area), c.point);
    EXPECT_NEAR(screen.x, c.expected.x, 1e-3);
    EXPECT_NEAR(screen.y, c.expected.y, 1e-3);
  }
}

TEST(RoomLayoutProjection, DrawableMeansBothCoordinatesFinite) {
  // -1e30 is far off screen but finite; IsDrawable checks finiteness only, not whether the point
  // falls inside the area.
  EXPECT_TRUE(IsDrawable({-1e30f, 5.0f}));
  EXPECT_FALSE(IsDrawable({kNaN, 5.0f}));
  EXPECT_FALSE(IsDrawable({5.0f, kInf}));
  // A point beyond float range from the box overflows and is refused.
  const PlanProjection projection =
      ProjectionOf(PaddedBoundsOf({{0.0f, 0.0f, 0.0f}}), {0.0f, 0.0f, 400.0f, 200.0f});
  // The one-point box is 0.4 m across, so the square area height sets 200 / 0.4 = 500 px per
  // metre, and 3e38 x 500 exceeds FLT_MAX and projects to infinity.
  EXPECT_FALSE(IsDrawable(ProjectRoomPoint(projection, {3e38f, 0.0f, 0.0f})));
}

TEST(RoomLayoutSensorWedge, OpensAlongMinusXWithTheHalfAngleToEitherSide) {
  const float h = std::sqrt(0.5f);
  const ovrQuatf turnToMinusX{0.0f, -h, 0.0f, h};  // +z turned to -x
  // Checks the quaternion first, so a wrong rotation fails here instead of in the corner checks.
  ExpectNear(RotateVector(turnToMinusX, {0, 0, 1}), {-1, 0, 0}, 1e-6f);
  // The description reads as horizontal field of view 1.5 rad, vertical 1.0 rad, near 0.4 m and
  // far 2.5 m; the expected corners use only the horizontal half angle 0.75 and the two distances.
  const ovrTrackerDesc desc{1.5f, 1.0f, 0.4f, 2.5f};
  const ovrVector3f p{1.0f, 1.5f, 2.0f};
  const SensorWedge wedge = SensorWedgeCorners(p, turnToMinusX, desc);
  const float t = std::tan(0.75f);  // about 0.932
  // Facing -x, each corner lies its distance back along x and that distance times tan(0.75) to
  // either side in z; the minus corners take +z and every corner keeps the sensor's height.
  ExpectNear(wedge.FarMinus, {p.x - 2.5f, p.y, p.z + 2.5f * t}, 1e-5f);
  ExpectNear(wedge.FarPlus, {p.x - 2.5f, p.y, p.z - 2.5f * t}, 1e-5f);
  ExpectNear(wedge.NearMinus, {p.x - 0.4f, p.y, p.z + 0.4f * t}, 1e-5f);
  ExpectNear(wedge.NearPlus, {p.x - 0.4f, p.y, p.z - 0.4f * t}, 1e-5f);
  // At the far distance the wedge reaches about 2.33 m to each side of its axis.
  EXPECT_NEAR(2.5f * t, 2.33f, 0.005f);
}

TEST(RoomLayoutSensorWedge, UnturnedSensorOpensAlongPlusZ) {
  const ovrTrackerDesc desc{1.0f, 1.0f, 1.0f, 2.0f};
  // An identity orientation leaves the sensor facing +z, so its forward axis F is (0, 0, 1).
  const SensorWedge wedge = SensorWedgeCorners({0, 0, 0}, {0, 0, 0, 1}, desc);
  const float t = std::tan(0.5f);
  // S = (-F.z, F.y, F.x) = (-1, 0, 0): the minus side lies at +x.
  ExpectNear(wedge.NearMinus, {t, 0, 1}, 1e-6f);
  ExpectNear(wedge.NearPlus, {-t, 0, 1}, 1e-6f);
  ExpectNear(wedge.FarMinus, {2 * t, 0, 2}, 1e-6f);
  ExpectNear(wedge.FarPlus, {-2 * t, 0, 2}, 1e-6f);
}

}  // namespace

}  // namespace telvane
