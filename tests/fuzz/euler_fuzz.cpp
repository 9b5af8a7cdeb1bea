// Euler angles of arbitrary quaternions: no undefined behaviour for any bit
// pattern; for finite components small enough that no product overflows,
// finite angles in their ranges; and every angle the same whether or not the
// others are asked for.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "math/euler.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace telvane;
  ovrQuatf q{};
  if (size < sizeof q) return 0;
  std::memcpy(&q, data, sizeof q);

  float yaw = 0, pitch = 0, roll = 0;
  EulerFromQuaternion(q, &yaw, &pitch, &roll);
  float alone = 0;
  EulerFromQuaternion(q, &alone, nullptr, nullptr);
  FUZZ_CHECK(SameBits(alone, yaw), "yaw alone %a, with the others %a", alone, yaw);
  EulerFromQuaternion(q, nullptr, &alone, nullptr);
  FUZZ_CHECK(SameBits(alone, pitch), "pitch alone %a, with the others %a", alone, pitch);
  EulerFromQuaternion(q, nullptr, nullptr, &alone);
  FUZZ_CHECK(SameBits(alone, roll), "roll alone %a, with the others %a", alone, roll);
  EulerFromQuaternion(q, nullptr, nullptr, nullptr);

  const float pi = 3.14159274f;  // pi rounded up to float, the widest atan2 yields
  bool moderate = true;
  for (const float c : {q.x, q.y, q.z, q.w}) moderate = moderate && std::fabs(c) <= 1e18f;
  if (moderate) {
    FUZZ_CHECK(std::fabs(yaw) <= pi, "yaw %a of (%a, %a, %a, %a)", yaw, q.x, q.y, q.z, q.w);
    FUZZ_CHECK(std::fabs(pitch) <= pi / 2, "pitch %a of (%a, %a, %a, %a)", pitch, q.x, q.y, q.z,
               q.w);
    FUZZ_CHECK(std::fabs(roll) <= pi, "roll %a of (%a, %a, %a, %a)", roll, q.x, q.y, q.z, q.w);
  }
  return 0;
}
