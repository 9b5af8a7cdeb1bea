// The VMC conversion must describe the same motion in Unity's mirrored
// space: a point carried by a runtime pose, mirrored, equals the mirrored
// point carried by the converted pose.
#include "output/vmc_axes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace telvane {
namespace {

using Vec = std::array<double, 3>;

// q * v * conj(q) for a unit quaternion (x, y, z, w).
Vec Rotate(const double q[4], const Vec& v) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const Vec t = {2 * (y * v[2] - z * v[1]), 2 * (z * v[0] - x * v[2]), 2 * (x * v[1] - y * v[0])};
  return {v[0] + w * t[0] + (y * t[2] - z * t[1]), v[1] + w * t[1] + (z * t[0] - x * t[2]),
          v[2] + w * t[2] + (x * t[1] - y * t[0])};
}

Vec Mirror(const Vec& v) { return {v[0], v[1], -v[2]}; }

ovrPosef Pose(float qx, float qy, float qz, float qw, float px, float py, float pz) {
  const float n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
  ovrPosef pose{};
  pose.Orientation = {qx / n, qy / n, qz / n, qw / n};
  pose.Position = {px, py, pz};
  return pose;
}

TEST(VmcAxes, TheConvertedPoseCarriesMirroredPointsAlike) {
  const ovrPosef poses[] = {
      Pose(0, 0, 0, 1, 0.1f, 1.6f, -0.5f),
      Pose(0, 1, 0, 1, 0, 0, 0),
      Pose(1, 0, 0, 1, -1, 2, 3),
      Pose(0, 0, 1, 1, 0.5f, 0.25f, 0.125f),
      Pose(0.3f, -0.2f, 0.7f, 0.4f, 2, -1, 0.75f),
  };
  const Vec points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.3, -0.7, 2.5}};
  for (const ovrPosef& pose : poses) {
    const UnityPose unity = UnityPoseFromRuntime(pose);
    const double q[4] = {pose.Orientation.x, pose.Orientation.y, pose.Orientation.z,
                         pose.Orientation.w};
    const double u[4] = {unity.Orientation[0], unity.Orientation[1], unity.Orientation[2],
                         unity.Orientation[3]};
    for (const Vec& point : points) {
      Vec world = Rotate(q, point);
      world = {world[0] + pose.Position.x, world[1] + pose.Position.y, world[2] + pose.Position.z};
      Vec unityWorld = Rotate(u, Mirror(point));
      unityWorld = {unityWorld[0] + unity.Position[0], unityWorld[1] + unity.Position[1],
                    unityWorld[2] + unity.Position[2]};
      const Vec expected = Mirror(world);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(unityWorld[i], expected[i], 1e-5);
    }
  }
}

TEST(VmcAxes, LookingAheadStaysLookingAhead) {
  // The runtime looks down -Z; Unity's forward is +Z. The identity stays the
  // identity and a point ahead of the runtime's origin lies ahead in Unity.
  const UnityPose unity = UnityPoseFromRuntime(Pose(0, 0, 0, 1, 0, 1.6f, -2));
  EXPECT_FLOAT_EQ(unity.Position[2], 2.0f);
  EXPECT_FLOAT_EQ(unity.Orientation[3], 1.0f);
}

}  // namespace
}  // namespace telvane
