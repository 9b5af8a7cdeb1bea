// A row rewritten as it fills is summed from running sums of its blobs: the
// checksum must be the one a reader computes from the whole row.
#include "takes/take_checksum.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <vector>

namespace telvane {
namespace {

std::vector<std::byte> Bytes(std::size_t count, unsigned seed) {
  std::vector<std::byte> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = std::byte((i * 131 + seed) & 0xff);
  return bytes;
}

TEST(TakeChecksum, RunningSumsGiveTheWholeRowsChecksum) {
  struct Case {
    std::size_t First, Second;  // the blobs' final sizes
    std::size_t Step;           // bytes added to each per rewrite
  };
  const Case cases[] = {{0, 0, 1}, {712, 16, 712}, {712 * 256, 16 * 256, 712 * 23}, {5, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.First << " " << c.Second << " by " << c.Step);
    const std::vector<std::byte> first = Bytes(c.First, 7);
    const std::vector<std::byte> second = Bytes(c.Second, 3);
    std::array<BlobSum, 2> sums{};
    for (std::size_t a = 0, b = 0;;
         a = std::min(a + c.Step, c.First), b = std::min(b + c.Step, c.Second)) {
      const std::span<const std::byte> x(first.data(), a);
      const std::span<const std::byte> y(second.data(), b);
      CatchUp(sums[0], x);
      CatchUp(sums[1], y);
      EXPECT_EQ(RowChecksumOfSums({3, 768, 42}, {sums[0], sums[1]}),
                RowChecksum({3, 768, 42}, {x, y}))
          << a << " and " << b << " bytes";
      if (a == c.First && b == c.Second) break;
    }
  }
}

}  // namespace
}  // namespace telvane
