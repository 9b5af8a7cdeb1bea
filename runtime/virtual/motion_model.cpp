/*
 * Computes head, hand and object poses as closed-form sums of sine waves in a Jet time variable,
 * so each value, velocity and acceleration comes from one formula. MotionTime seeds time as the
 * given seconds with derivative 1, or as the constant 0 when motion is off. HeadAttitude and
 * HeadPosition describe the head, and HandPoseAt places the hands relative to the head's position
 * and yaw. PoseState turns an attitude and a position into a pose record and reads the angular
 * rates from the Jet rotation matrix. PlayRegionOf reduces the play-area points to the rectangle
 * that positions are scaled to.
 */
#include "runtime/virtual/motion_model.h"

#include <cmath>

#include "math/vector_math.h"
#include "runtime/virtual/jet.h"
#include "runtime/virtual/room_model.h"

namespace telvane {

namespace {

constexpr double kStandingEyeHeight = 1.70;

ovrVector3f ToVector(double x, double y, double z) {
  return ovrVector3f{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// Angular velocity and acceleration of a rotation R(t) in world axes:
// the skew matrices R' R^T and its derivative R'' R^T + R' R'^T.
void AngularRates(const Mat3J& r, ovrVector3f& velocity, ovrVector3f& acceleration) {
  double w[3][3] = {};
  double a[3][3] = {};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) {
        // The sums over k give (R' R^T)[i][j], with R^T[k][j] read as r[j][k].
        w[i][j] += r[i][k].D * r[j][k].V;
        a[i][j] += r[i][k].DD * r[j][k].V + r[i][k].D * r[j][k].D;
      }
    }
  }
  // Only three off-diagonal entries are read: w[2][1], w[0][2] and w[1][0] are the x, y and z
  // components.
  velocity = ToVector(w[2][1], w[0][2], w[1][0]);
  acceleration = ToVector(a[2][1], a[0][2], a[1][0]);
}

struct Attitude {
  Jet Yaw, Pitch, Roll;
};

ovrPoseStatef PoseState(const Attitude& attitude, const Vec3J& position, double seconds) {
  ovrPoseStatef state{};
  state.ThePose.Orientation =
      QuatFromYawPitchRoll(attitude.Yaw.V, attitude.Pitch.V, attitude.Roll.V);
  state.ThePose.Position = ToVector(position[0].V, position[1].V, position[2].V);
  const Mat3J rotation =
      RotationY(attitude.Yaw) * RotationX(attitude.Pitch) * RotationZ(attitude.Roll);
  AngularRates(rotation, state.AngularVelocity, state.AngularAcceleration);
  state.LinearVelocity = ToVector(position[0].D, position[1].D, position[2].D);
  state.LinearAcceleration = ToVector(position[0].DD, position[1].DD, position[2].DD);
  state.TimeInSeconds = seconds;
  return state;
}

Jet MotionTime(double seconds, bool moving) {
  // With moving off, every derivative is zero, so poses stand still at their clock-0 values.
  return moving ? Jet{seconds, 1.0, 0.0} : Constant(0.0);
}

Attitude HeadAttitude(Jet t) {
  // Yaw sums two waves, so the head sweeps up to 0.9 + 0.35 = 1.25 rad either way. Pitch centres
  // at -0.12 rad, looking slightly down.
  return Attitude{Wave(t, 0.9, 0.21, 0.0) + Wave(t, 0.35, 0.67, 0.4),
                  -0.12 + Wave(t, 0.18, 0.43, 0.9), Wave(t, 0.06, 0.31, 2.0)};
}

Vec3J HeadPosition(const PlayRegion& region, Jet t) {
  // Amplitudes below the half extents keep the walk inside the play area.
  return Vec3J{region.CentreX + Wave(t, 0.6 * region.HalfX, 0.37, 0.0),
               kStandingEyeHeight + Wave(t, 0.02, 9.0, 0.0),
               region.CentreZ + Wave(t, 0.6 * region.HalfZ, 0.26, 1.1)};
}

}  // namespace

ovrQuatf QuatFromYawPitchRoll(double yaw, double pitch, double roll) {
  const ovrQuatf qy{0.0f, static_cast<float>(std::sin(yaw / 2)), 0.0f,
                    static_cast<float>(std::cos(yaw / 2))};
  const ovrQuatf qx{static_cast<float>(std::sin(pitch / 2)), 0.0f, 0.0f,
                    static_cast<float>(std::cos(pitch / 2))};
  const ovrQuatf qz{0.0f, 0.0f, static_cast<float>(std::sin(roll / 2)),
                    static_cast<float>(std::cos(roll / 2))};
  // Composed in the same yaw, pitch, roll order as the matrix product in PoseState.
  return Multiply(Multiply(qy, qx), qz);
}

PlayRegion PlayRegionOf(const VirtualHeadsetScenario& scenario) {
  const std::vector<ovrVector3f> area = PlayAreaPoints(scenario);
  // An empty area, or any non-finite point found in the loop, falls back to the default region.
  if (area.empty()) return PlayRegion{};
  double minX = area[0].x, maxX = area[0].x, minZ = area[0].z, maxZ = area[0].z;
  for (const ovrVector3f& p : area) {
    if (!std::isfinite(p.x) || !std::isfinite(p.z)) return PlayRegion{};
    minX = std::fmin(minX, p.x);
    maxX = std::fmax(maxX, p.x);
    minZ = std::fmin(minZ, p.z);
    maxZ = std::fmax(maxZ, p.z);
  }
  // Points spanning x -2..1 and z -1..1.5 give centre (-0.5, 0.25) and half extents 1.5 and 1.25.
  return PlayRegion{(minX + maxX) / 2, (minZ + maxZ) / 2, (maxX - minX) / 2, (maxZ - minZ) / 2};
}

ovrPoseStatef HeadPoseAt(const PlayRegion& region, double seconds, bool moving) {
  const Jet t = MotionTime(seconds, moving);
  return PoseState(HeadAttitude(t), HeadPosition(region, t), seconds);
}

ovrPoseStatef HandPoseAt(const PlayRegion& region, int hand, double seconds, bool moving) {
  const Jet t = MotionTime(seconds, moving);
  // Hand 0 sits 0.21 m to the left and any other hand 0.21 m to the right. The 1.9 rad phase keeps
  // the two hands' sway out of step.
  const double side = hand == 0 ? -1.0 : 1.0;
  const double phase = hand == 0 ? 0.0 : 1.9;
  const Attitude head = HeadAttitude(t);
  // Held in front of the body and below the eyes, in the frame that turns
  // with the head's yaw (x right, y up, -z forward).
  const Vec3J offset{side * 0.21 + Wave(t, 0.06, 0.8, phase),
                     -0.42 + Wave(t, 0.08, 1.1, phase + 0.3),
                     -0.30 + Wave(t, 0.10, 0.9, phase + 1.0)};
  // Only the head's yaw turns the offset, so the hands do not move when the head pitches or rolls.
  const Vec3J position = HeadPosition(region, t) + RotationY(head.Yaw) * offset;
  // Hand yaw follows the head's yaw, and a pitch of -0.5 rad tilts the hands downwards.
  const Attitude attitude{head.Yaw + side * 0.15 + Wave(t, 0.3, 0.6, phase),
                          -0.5 + Wave(t, 0.3, 0.7, phase + 0.5),
                          side * 0.2 + Wave(t, 0.4, 0.5, phase + 2.0)};
  return PoseState(attitude, position, seconds);
}

ovrPoseStatef ObjectPoseAt(const PlayRegion& region, int object, double seconds, bool moving) {
  const Jet t = MotionTime(seconds, moving);
  // Objects rest on surfaces near the corners of the play area and turn slowly.
  const double cornerX[4] = {0.8, -0.8, -0.8, 0.8};
  const double cornerZ[4] = {-0.85, -0.85, 0.85, 0.85};
  // Only the low two bits choose a corner, so objects 0 and 4 share a position and a motion.
  const int i = object & 3;
  const double phase = 0.7 * i;
  // The x and z wobbles are a quarter turn apart, tracing a circle of radius 0.05 m around the
  // corner point, 0.76 m above the floor.
  const Vec3J position{
      region.CentreX + cornerX[i] * region.HalfX + Wave(t, 0.05, 0.5, phase),
      0.76 + Wave(t, 0.01, 1.3, phase),
      region.CentreZ + cornerZ[i] * region.HalfZ + Wave(t, 0.05, 0.5, phase + 1.5707963267948966)};
  // Yaw grows by 0.4 rad/s without bound; the trigonometric functions take the angle as it is.
  const Attitude attitude{0.4 * t + phase, Constant(0.0), Constant(0.0)};
  return PoseState(attitude, position, seconds);
}

bool HandPositionTrackedAt(int hand, double seconds, bool moving) {
  // Still or non-finite clocks never lose tracking.
  if (!moving || !std::isfinite(seconds)) return true;
  // A positive modulo: seconds = -3 gives -3 - 20 * floor(-0.15) = 17, so negative clocks map into
  // 0..20 like positive ones.
  const double inPeriod = seconds - kHandLossPeriod * std::floor(seconds / kHandLossPeriod);
  // Any hand other than 0 uses the second start. The left hand loses position from 12.0 s to just
  // under 12.5 s of each period.
  const double start = kHandLossStart[hand == 0 ? 0 : 1];
  return !(inPeriod >= start && inPeriod < start + kHandLossDuration);
}

}  // namespace telvane
