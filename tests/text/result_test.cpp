#include "text/result.h"

#include <gtest/gtest.h>

#include <string>

namespace telvane {
namespace {

Result<int> Half(int n) {
  if (n % 2 != 0) return Fail("odd number " + std::to_string(n));
  return n / 2;
}

Result<> Check(bool stop) {
  if (stop) return Cancel();
  return Done{};
}

// A success carries its value and no reason; a failure its reason and no value.
TEST(Result, CarriesTheValueOrTheReason) {
  const Result<int> half = Half(8);
  EXPECT_TRUE(half.Ok);
  EXPECT_EQ(half.Value, 4);
  EXPECT_EQ(half.Error, "");
  EXPECT_FALSE(half.Cancelled);

  const Result<int> odd = Half(7);
  EXPECT_FALSE(odd.Ok);
  EXPECT_EQ(odd.Value, 0);
  EXPECT_EQ(odd.Error, "odd number 7");
  EXPECT_FALSE(odd.Cancelled);
}

// A cancellation is a failure with its own reason, and it passes on as one.
TEST(Result, CancellationIsAFailureThatPassesOn) {
  EXPECT_TRUE(Check(false).Ok);
  const Result<> stopped = Check(true);
  EXPECT_FALSE(stopped.Ok);
  EXPECT_TRUE(stopped.Cancelled);
  EXPECT_EQ(stopped.Error, kCancelledReason);

  const Result<std::string> passed = FailureOf(stopped);
  EXPECT_FALSE(passed.Ok);
  EXPECT_TRUE(passed.Cancelled);
  EXPECT_EQ(passed.Error, "Cancelled");
  EXPECT_EQ(passed.Value, "");

  const Result<std::string> failed = FailureOf(Half(3));
  EXPECT_FALSE(failed.Ok);
  EXPECT_FALSE(failed.Cancelled);
  EXPECT_EQ(failed.Error, "odd number 3");
}

}  // namespace
}  // namespace telvane
