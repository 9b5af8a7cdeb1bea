/*
 * Checks the virtual headset's room geometry through the public calls: the outer boundary and play
 * area fetched as floor polygons, their scenario overrides, and where the sensors stand and look.
 * FetchBoundary does the count-then-fill fetch with a guard against overruns, and Area2 and Inside
 * compare the two outlines in the x-z plane. Each test uses the HeadsetTest fixture's session_,
 * and Reopen installs a scenario before the checks that need one.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/runtime/headset_fixture.h"

namespace telvane {

namespace {

// Asks for the count with a null buffer, then fills a buffer of that size. reportedOnFetch gets
// whatever the second call leaves in its count, which can exceed the points written. A count of
// zero skips the second call and returns an empty vector.
std::vector<ovrVector3f> FetchBoundary(ovrSession session, ovrBoundaryType type,
                                       int* reportedOnFetch = nullptr) {
  int count = 0;
  ovr_GetBoundaryGeometry(session, type, nullptr, &count);
  // A guard point behind the buffer shows whether the fetch writes past it.
  std::vector<ovrVector3f> points(static_cast<size_t>(count) + 1, ovrVector3f{-9, -9, -9});
  if (count > 0) {
    int fetched = count;
    EXPECT_EQ(ovr_GetBoundaryGeometry(session, type, points.data(), &fetched), ovrSuccess);
    if (reportedOnFetch != nullptr) *reportedOnFetch = fetched;
  }
  // A write past count would overwrite the guard's -9, and pop_back then hides the guard from
  // callers.
  EXPECT_EQ(points.back().x, -9.0f);
  points.pop_back();
  return points;
}

// Twice the signed area of a floor polygon (x, z).
double Area2(const std::vector<ovrVector3f>& p) {
  double sum = 0.0;
  // Shoelace sum with wrap-around. For the unit square (0,0),(1,0),(1,1),(0,1) the terms are 0, 1,
  // 1 and 0, giving 2. The sign follows the winding, so callers compare fabs values.
  for (size_t i = 0; i < p.size(); ++i) {
    const ovrVector3f& a = p[i];
    const ovrVector3f& b = p[(i + 1) % p.size()];
    sum += a.x * b.z - b.x * a.z;
  }
  return sum;
}

bool Inside(const std::vector<ovrVector3f>& polygon, double x, double z) {
  bool inside = false;
  // Even-odd rule. j trails i and starts at the last vertex, so the closing edge counts. Each edge
  // that straddles height z and crosses it to the right of x flips the result. An empty polygon
  // runs no iterations and gives false.
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const ovrVector3f& a = polygon[i];
    const ovrVector3f& b = polygon[j];
    if ((a.z > z) != (b.z > z) && x < (b.x - a.x) * (z - a.z) / (b.z - a.z) + a.x) inside = !inside;
  }
  return inside;
}

TEST_F(HeadsetTest, OuterBoundaryIsARoomOutlineAroundARectangularPlayArea) {
  const std::vector<ovrVector3f> outer = FetchBoundary(session_, ovrBoundary_Outer);
  const std::vector<ovrVector3f> area = FetchBoundary(session_, ovrBoundary_PlayArea);
  EXPECT_GE(outer.size(), 20u);
  EXPECT_LE(outer.size(), 60u);
  ASSERT_EQ(area.size(), 4u);
  for (const ovrVector3f& p : outer) EXPECT_EQ(p.y, 0.0f);
  for (const ovrVector3f& p : area) {
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_TRUE(Inside(outer, p.x, p.z)) << p.x << "," << p.z;
  }
  // A rectangle: opposite sides equal and parallel to the axes.
  EXPECT_EQ(area[0].z, area[1].z);
  EXPECT_EQ(area[1].x, area[2].x);
  EXPECT_EQ(area[2].z, area[3].z);
  EXPECT_EQ(area[3].x, area[0].x);
  EXPECT_GT(std::fabs(Area2(outer)), std::fabs(Area2(area)));
}

TEST_F(HeadsetTest, BoundaryQueryEdges) {
  int count = 123;
  EXPECT_TRUE(OVR_FAILURE(
      ovr_GetBoundaryGeometry(session_, static_cast<ovrBoundaryType>(2), nullptr, &count)));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(OVR_FAILURE(ovr_GetBoundaryGeometry(session_, ovrBoundary_Outer, nullptr, nullptr)));

  VirtualHeadsetScenario none;
  none.Boundary = false;
  Reopen(none);
  EXPECT_TRUE(FetchBoundary(session_, ovrBoundary_Outer).empty());
  EXPECT_TRUE(FetchBoundary(session_, ovrBoundary_PlayArea).empty());
}

TEST_F(HeadsetTest, BoundaryOverridesAndAGrowingBoundary) {
  VirtualHeadsetScenario scenario;
  scenario.OuterBoundary = {{-3, 0, -3}, {3, 0, -3}, {3, 0, 3}, {-3, 0, 3}, {-3, 0, 0}};
  scenario.PlayArea = {{1, 0, 1}, {2, 0, 1}, {2, 0, 2}};
  scenario.BoundaryExtraPointsOnFetch = 7;
  Reopen(scenario);
  int reported = 0;
  const std::vector<ovrVector3f> outer = FetchBoundary(session_, ovrBoundary_Outer, &reported);
  ASSERT_EQ(outer.size(), 5u);
  // Seven extra points per fetch: 5 + 7 = 12 and 3 + 7 = 10 are reported, while the guard in
  // FetchBoundary shows only the stored points were written.
  EXPECT_EQ(reported, 12);
  EXPECT_EQ(outer[4].x, -3.0f);
  EXPECT_EQ(FetchBoundary(session_, ovrBoundary_PlayArea, &reported).size(), 3u);
  EXPECT_EQ(reported, 10);
  // The head walks inside the overridden play area.
  for (double t = 0.0; t < 100.0; t += 1.3) {
    SetVirtualHeadsetClock(t);
    const ovrVector3f p = ovr_GetTrackingState(session_, 0.0, ovrFalse).HeadPose.ThePose.Position;
    // These bounds are the box around the triangle (1,1),(2,1),(2,2), not the triangle itself.
    EXPECT_GE(p.x, 1.0f);
    EXPECT_LE(p.x, 2.0f);
    EXPECT_GE(p.z, 1.0f);
    EXPECT_LE(p.z, 2.0f);
  }
}

// The direction the unit quaternion q turns +z into.
ovrVector3f PlusZ(const ovrQuatf& q) {
  // This is the third column of q's rotation matrix. The identity gives (0,0,1). A quarter turn
  // about y, with y and w both 0.7071 and x and z zero, gives (1,0,0).
  return {2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x),
          1.0f - 2.0f * (q.x * q.x + q.y * q.y)};
}

TEST_F(HeadsetTest, SensorsStandAroundTheRoomLookingAtItsCentre) {
  for (int count = 0; count <= 8; ++count) {
    VirtualHeadsetScenario scenario;
    scenario.SensorCount = count;
    Reopen(scenario);
    ASSERT_EQ(ovr_GetTrackerCount(session_), static_cast<unsigned>(count));
    for (int i = 0; i < count; ++i) {
      const ovrTrackerPose pose = ovr_GetTrackerPose(session_, i);
      const ovrTrackerDesc desc = ovr_GetTrackerDesc(session_, i);
      EXPECT_EQ(pose.TrackerFlags, unsigned{ovrTracker_Connected | ovrTracker_PoseTracked});
      EXPECT_NEAR(desc.FrustumHFovInRadians, 100.0 * M_PI / 180.0, 1e-5);
      EXPECT_NEAR(desc.FrustumVFovInRadians, 70.0 * M_PI / 180.0, 1e-5);
      EXPECT_FLOAT_EQ(desc.FrustumNearZInMeters, 0.4f);
      EXPECT_FLOAT_EQ(desc.FrustumFarZInMeters, 2.5f);
      const ovrVector3f& p = pose.Pose.Position;
      EXPECT_GT(p.y, 1.5f);
      EXPECT_GT(std::hypot(p.x, p.z), 1.5);
      EXPECT_EQ(std::memcmp(&p, &pose.LeveledPose.Position, sizeof(p)), 0);
      // Levelled: a turn about y alone, whose +z (where the sensor looks)
      // points at the centre.
      const ovrQuatf& l = pose.LeveledPose.Orientation;
      EXPECT_EQ(l.x, 0.0f);
      EXPECT_EQ(l.z, 0.0f);
      const ovrVector3f f = PlusZ(l);
      // Cosine between the look direction and the unit vector -p/|p| from the sensor to the
      // origin. With x and z zero, PlusZ already gives a unit horizontal vector, and 0.999 allows
      // about 2.6 degrees.
      const double toCentre = -(p.x * f.x + p.z * f.z) / std::hypot(p.x, p.z);
      EXPECT_GT(toCentre, 0.999) << count << " sensors, sensor " << i;
      // The full pose also tilts +z down, towards the floor of the room.
      const ovrVector3f tilted = PlusZ(pose.Pose.Orientation);
      EXPECT_LT(tilted.y, -0.1f) << count << " sensors, sensor " << i;
    }
    // One index past the last sensor gives no flags and a zeroed description.
    const ovrTrackerPose beyond = ovr_GetTrackerPose(session_, count);
    EXPECT_EQ(beyond.TrackerFlags, 0u);
    EXPECT_EQ(ovr_GetTrackerDesc(session_, count).FrustumFarZInMeters, 0.0f);
  }
}

}  // namespace

}  // namespace telvane
