/*
 * Checks EulerFromQuaternion four ways: edge cases compared bit for bit, NaN inputs, calls that
 * ask for only some of the three angles, and round trips through a double-precision yaw-pitch-roll
 * composition both away from and at the poles. Every check goes through Convert or a direct call
 * with chosen output pointers, and the round-trip tests build their input quaternions with
 * FromYawPitchRoll and Multiply below.
 */
#include "math/euler.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace telvane {

namespace {

constexpr float kC = 0.70710677f;  // cos 45 degrees, as a float
constexpr uint32_t kPlusZero = 0x00000000;
constexpr uint32_t kMinusZero = 0x80000000;
constexpr uint32_t kHalfPi = 0x3FC90FDB;       // 1.5707964
constexpr uint32_t kMinusHalfPi = 0xBFC90FDB;  // -1.5707964
constexpr uint32_t kQuarterPi = 0x3F490FDB;    // 0.7853982

// Comparing raw bits makes +0 and -0 different and demands exact results, which a float equality
// check would not.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

struct Angles {
  float Yaw;
  float Pitch;
  float Roll;
};

// Requests all three angles at once; the single-angle calls in OnlyRequestedAnglesAreWritten are
// checked against this result.
Angles Convert(const ovrQuatf& q) {
  Angles a{};
  EulerFromQuaternion(q, &a.Yaw, &a.Pitch, &a.Roll);
  return a;
}

// The expected values pin the sign of zero too: identity yields a pitch of -0 rather than +0.
TEST(EulerFromQuaternion, EdgeCasesBitForBit) {
  struct Case {
    const char* name;
    ovrQuatf q;
    uint32_t yaw, pitch, roll;
  };
  // Two inputs are not unit length, the all-zero quaternion and the threshold cases with w = 1, so
  // these rows also fix what the function returns for unnormalised input.
  const Case cases[] = {
      {"identity", {0, 0, 0, 1}, kPlusZero, kMinusZero, kPlusZero},
      {"all zero", {0, 0, 0, 0}, kPlusZero, kMinusZero, kPlusZero},
      {"90 about y", {0, kC, 0, kC}, kHalfPi, kMinusZero, kPlusZero},
      {"90 about z", {0, 0, kC, kC}, kPlusZero, kMinusZero, kHalfPi},
      {"45 about z", {0, 0, 0.38268343f, 0.9238795f}, kPlusZero, kMinusZero, kQuarterPi},
      {"90 about x: north pole", {kC, 0, 0, kC}, kPlusZero, kHalfPi, kPlusZero},
      {"-90 about x: south pole", {-kC, 0, 0, kC}, kPlusZero, kMinusHalfPi, kPlusZero},
      // s = 0.99999988 exactly: the comparison is strict, so no pole yet.
      {"at the threshold", {0.49999994f, 0, 0, 1}, kPlusZero, 0x3FC8FFDB, kPlusZero},
      {"past the threshold", {0.5f, 0, 0, 1}, kPlusZero, kHalfPi, kPlusZero},
      {"past the negative threshold", {-0.5f, 0, 0, 1}, kPlusZero, kMinusHalfPi, kPlusZero},
  };
  for (const Case& c : cases) {
    // Labels each failure with the case name, since all cases share one loop.
    SCOPED_TRACE(c.name);
    const Angles a = Convert(c.q);
    // Streams the float value so a failure shows the angle alongside its bits.
    EXPECT_EQ(Bits(a.Yaw), c.yaw) << a.Yaw;
    EXPECT_EQ(Bits(a.Pitch), c.pitch) << a.Pitch;
    EXPECT_EQ(Bits(a.Roll), c.roll) << a.Roll;
  }
}

TEST(EulerFromQuaternion, NaNComponentGivesNaNAngles) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each case puts a single NaN in a different component, and all three angles must still come out
  // NaN.
  const ovrQuatf cases[] = {{nan, 0, 0, 1}, {0, nan, 0, 1}, {0, 0, nan, 1}, {0, 0, 0, nan}};
  for (const ovrQuatf& q : cases) {
    const Angles a = Convert(q);
    EXPECT_TRUE(std::isnan(a.Yaw));
    EXPECT_TRUE(std::isnan(a.Pitch));
    EXPECT_TRUE(std::isnan(a.Roll));
  }
}

TEST(EulerFromQuaternion, OnlyRequestedAnglesAreWritten) {
  const float sentinel = -123.0f;
  // The first quaternion is unit length and off the poles; the second is the 90-degree turn about
  // x, so the pole branch is also covered.
  const ovrQuatf cases[] = {{0.1f, 0.2f, 0.3f, 0.9273618f}, {kC, 0, 0, kC}};
  for (const ovrQuatf& q : cases) {
    const Angles all = Convert(q);
    // Each single-angle call must match the all-three result bit for bit.
    float yaw = sentinel, pitch = sentinel, roll = sentinel;
    EulerFromQuaternion(q, nullptr, &pitch, nullptr);
    EXPECT_EQ(Bits(pitch), Bits(all.Pitch));
    EulerFromQuaternion(q, &yaw, nullptr, nullptr);
    EXPECT_EQ(Bits(yaw), Bits(all.Yaw));
    EulerFromQuaternion(q, nullptr, nullptr, &roll);
    EXPECT_EQ(Bits(roll), Bits(all.Roll));
    EulerFromQuaternion(q, nullptr, nullptr, nullptr);  // nothing to do, nothing to break
  }
}

// The quaternion of Ry(yaw) * Rx(pitch) * Rz(roll), in double.
struct QuatD {
  // Double precision, so that the only rounding is the final cast to float in FromYawPitchRoll.
  double x, y, z, w;
};

// Hamilton product: rotating by the result applies b first, then a.
QuatD Multiply(const QuatD& a, const QuatD& b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Half-angle quaternions about y, x and z, composed in the order yaw, pitch, roll as the comment
// above QuatD states.
ovrQuatf FromYawPitchRoll(double yaw, double pitch, double roll) {
  const QuatD qy = {0, std::sin(yaw / 2), 0, std::cos(yaw / 2)};
  const QuatD qx = {std::sin(pitch / 2), 0, 0, std::cos(pitch / 2)};
  const QuatD qz = {0, 0, std::sin(roll / 2), std::cos(roll / 2)};
  const QuatD q = Multiply(Multiply(qy, qx), qz);
  return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
          static_cast<float>(q.w)};
}

// The grid is 21 yaw by 35 pitch by 21 roll, 15435 combinations in all. Pitch stays within ±85
// degrees so no case reaches the poles, and ASSERT stops at the first mismatch instead of flooding
// the log.
TEST(EulerFromQuaternion, RecoversYawPitchRollAwayFromThePoles) {
  const double degree = std::numbers::pi / 180;
  for (int yawDeg = -170; yawDeg <= 170; yawDeg += 17) {
    for (int pitchDeg = -85; pitchDeg <= 85; pitchDeg += 5) {
      for (int rollDeg = -170; rollDeg <= 170; rollDeg += 17) {
        const double yaw = yawDeg * degree, pitch = pitchDeg * degree, roll = rollDeg * degree;
        const Angles a = Convert(FromYawPitchRoll(yaw, pitch, roll));
        // Float quaternion components, amplified by 1/cos(pitch) near 85 degrees.
        const double tolerance = 1e-5;
        ASSERT_NEAR(a.Yaw, yaw, tolerance) << yawDeg << " " << pitchDeg << " " << rollDeg;
        ASSERT_NEAR(a.Pitch, pitch, tolerance) << yawDeg << " " << pitchDeg << " " << rollDeg;
        ASSERT_NEAR(a.Roll, roll, tolerance) << yawDeg << " " << pitchDeg << " " << rollDeg;
      }
    }
  }
}

// At a pole yaw is zero and the whole turn about the vertical goes into roll:
// Ry(a) * Rx(+-90) equals Rx(+-90) * Rz(-+a).
TEST(EulerFromQuaternion, PoleFoldsYawIntoRoll) {
  const double degree = std::numbers::pi / 180;
  for (int sign : {1, -1}) {
    for (int yawDeg = -150; yawDeg <= 150; yawDeg += 30) {
      // Roll is fed as zero, so the only turn about the vertical is the yaw.
      const Angles a = Convert(FromYawPitchRoll(yawDeg * degree, sign * 90 * degree, 0));
      EXPECT_EQ(Bits(a.Yaw), kPlusZero);
      EXPECT_EQ(Bits(a.Pitch), sign > 0 ? kHalfPi : kMinusHalfPi);
      // For example sign 1 and yaw 30 degrees give roll -30 degrees, about -0.5236. Yaw is kept
      // within ±150 so the folded roll never nears the ±180 wrap.
      EXPECT_NEAR(a.Roll, -sign * yawDeg * degree, 1e-5) << sign << " " << yawDeg;
    }
  }
}

}  // namespace

}  // namespace telvane
