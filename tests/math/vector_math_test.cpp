/*
 * Checks RotateVector against hand-worked quarter and half turns, and checks that Multiply
 * composes rotations so the right factor acts first. It also checks that a turn multiplied by its
 * inverse comes out as the identity.
 */
#include "math/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace telvane {

namespace {

// Compares component by component within one tolerance.
void ExpectNear(const ovrVector3f& actual, const ovrVector3f& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(VectorMath, RotateVectorIdentityAndQuarterTurns) {
  // sqrt(0.5) is both the sine and the cosine of 45 degrees, so {0, h, 0, h} is a 90-degree turn
  // about y.
  const float h = std::sqrt(0.5f);
  struct Case {
    const char* name;
    ovrQuatf q;
    ovrVector3f v;
    ovrVector3f expected;
  };
  const Case cases[] = {
      {"identity", {0, 0, 0, 1}, {0.3f, -2.0f, 5.0f}, {0.3f, -2.0f, 5.0f}},
      {"quarter turn about y, x axis", {0, h, 0, h}, {1, 0, 0}, {0, 0, -1}},
      {"quarter turn about y, z axis", {0, h, 0, h}, {0, 0, 1}, {1, 0, 0}},
      {"quarter turn about y, y axis", {0, h, 0, h}, {0, 2, 0}, {0, 2, 0}},
      {"quarter turn about x, y axis", {h, 0, 0, h}, {0, 1, 0}, {0, 0, 1}},
      {"half turn about z", {0, 0, 1, 0}, {1, 2, 3}, {-1, -2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNear(RotateVector(c.q, c.v), c.expected, 1e-6f);
  }
}

// Rotating by a product is rotating by its right factor, then its left.
TEST(VectorMath, MultiplyComposesRotations) {
  const float h = std::sqrt(0.5f);
  const ovrQuatf aboutY{0, h, 0, h};
  const ovrQuatf aboutX{h, 0, 0, h};
  const ovrVector3f v{0.25f, -1.0f, 2.0f};
  ExpectNear(RotateVector(Multiply(aboutY, aboutX), v),
             RotateVector(aboutY, RotateVector(aboutX, v)), 1e-6f);
  // {0, -h, 0, h} is the conjugate of aboutY, so the product must be close to the identity.
  const ovrQuatf identity = Multiply(aboutY, ovrQuatf{0, -h, 0, h});
  EXPECT_NEAR(identity.w, 1.0f, 1e-6f);
  EXPECT_NEAR(identity.y, 0.0f, 1e-6f);
}

}  // namespace

}  // namespace telvane
