#include "runtime/virtual/room_model.h"

#include <cmath>

#include "runtime/virtual/motion_model.h"

namespace telvane {

namespace {

constexpr double kPi = 3.14159265358979323846;

ovrVector3f Floor(double x, double z) {
  return ovrVector3f{static_cast<float>(x), 0.0f, static_cast<float>(z)};
}

}  // namespace

std::vector<ovrVector3f> DefaultOuterBoundary() {
  // A rounded rectangle (superellipse of exponent 4) of 4.4 m by 3.6 m whose
  // edge wanders by a few centimetres, as a traced outline does.
  constexpr int kPoints = 36;
  std::vector<ovrVector3f> points;
  points.reserve(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    const double angle = 2.0 * kPi * i / kPoints;
    const double c = std::cos(angle), s = std::sin(angle);
    const double radius = 1.0 / std::pow(std::pow(c / 2.2, 4) + std::pow(s / 1.8, 4), 0.25) +
                          0.08 * std::sin(3.0 * angle) + 0.05 * std::sin(7.0 * angle + 1.0);
    points.push_back(Floor(radius * c, radius * s));
  }
  return points;
}

std::vector<ovrVector3f> DefaultPlayArea() {
  return {Floor(-1.5, -1.2), Floor(1.5, -1.2), Floor(1.5, 1.2), Floor(-1.5, 1.2)};
}

std::vector<ovrVector3f> OuterBoundaryPoints(const VirtualHeadsetScenario& scenario) {
  if (!scenario.Boundary) return {};
  return scenario.OuterBoundary ? *scenario.OuterBoundary : DefaultOuterBoundary();
}

std::vector<ovrVector3f> PlayAreaPoints(const VirtualHeadsetScenario& scenario) {
  if (!scenario.Boundary) return {};
  return scenario.PlayArea ? *scenario.PlayArea : DefaultPlayArea();
}

ovrTrackerPose SensorPose(const VirtualHeadsetScenario& scenario, unsigned int index) {
  const PlayRegion region = PlayRegionOf(scenario);
  const int count = scenario.SensorCount > 0 ? scenario.SensorCount : 1;
  const double angle = -0.75 * kPi + 2.0 * kPi * index / count;
  const double x = region.CentreX + (region.HalfX + 0.5) * std::cos(angle);
  const double z = region.CentreZ + (region.HalfZ + 0.5) * std::sin(angle);
  const double height = 2.0 + 0.15 * (index % 2);
  const double dx = region.CentreX - x, dz = region.CentreZ - z;
  // A sensor looks along its +z axis (its field of view opens that way); the
  // yaw turns +z towards the centre, the pitch tilts it down towards a point
  // one metre above the floor there.
  const double yaw = std::atan2(dx, dz);
  const double pitch = std::atan2(height - 1.0, std::hypot(dx, dz));
  ovrTrackerPose pose{};
  pose.TrackerFlags = ovrTracker_Connected | ovrTracker_PoseTracked;
  pose.Pose.Orientation = QuatFromYawPitchRoll(yaw, pitch, 0.0);
  pose.Pose.Position =
      ovrVector3f{static_cast<float>(x), static_cast<float>(height), static_cast<float>(z)};
  pose.LeveledPose.Orientation = QuatFromYawPitchRoll(yaw, 0.0, 0.0);
  pose.LeveledPose.Position = pose.Pose.Position;
  return pose;
}

ovrTrackerDesc SensorFrustum() {
  return ovrTrackerDesc{static_cast<float>(100.0 * kPi / 180.0),
                        static_cast<float>(70.0 * kPi / 180.0), 0.4f, 2.5f};
}

}  // namespace telvane
