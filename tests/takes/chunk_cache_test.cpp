#include "takes/chunk_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace telvane {
namespace {

constexpr int64_t kRowSamples = 100;
constexpr int kRows = 10;

// A take of kRows rows of kRowSamples samples at 1000 Hz; a read waits while
// `held` is set and fails for row `failing`.
struct FakeTake {
  std::atomic<bool> Held{false};
  std::atomic<int> Failing{-1};
  std::atomic<int> Reads{0};
};

RowSource SourceOf(const std::shared_ptr<FakeTake>& take) {
  RowSource source;
  for (int row = 0; row < kRows; ++row) {
    const int64_t first = row * kRowSamples;
    source.Index.push_back({first, kRowSamples, static_cast<float>(first) / 1000.0f,
                            static_cast<float>(first + kRowSamples - 1) / 1000.0f});
  }
  source.Read = [take](std::size_t entry, CachedRow& row) -> Result<> {
    while (take->Held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++take->Reads;
    if (static_cast<int>(entry) == take->Failing) return Fail("the take went away");
    row.FirstSample = static_cast<int64_t>(entry) * kRowSamples;
    row.Samples.resize(kRowSamples);
    for (int64_t i = 0; i < kRowSamples; ++i) {
      row.Samples[static_cast<std::size_t>(i)].Time =
          static_cast<float>(row.FirstSample + i) / 1000.0f;
    }
    return Done{};
  };
  return source;
}

// Lookups until one is exact (the worker has read the row).
CachedLookup ExactLookup(ChunkCache& cache, double time) {
  CachedLookup lookup;
  for (int i = 0; i < 2000 && !lookup.Exact; ++i) {
    lookup = LookUpCached(cache, time);
    if (!lookup.Exact) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return lookup;
}

TEST(ChunkCache, ABudgetBelowOneChunkIsRefusedInOneLine) {
  auto take = std::make_shared<FakeTake>();
  const Result<std::unique_ptr<ChunkCache>> small =
      StartChunkCache(SourceOf(take), RowBytes(kRowSamples) - 1);
  ASSERT_FALSE(small.Ok);
  EXPECT_EQ(small.Error.find('\n'), std::string::npos);
  EXPECT_NE(small.Error.find("too small: one chunk of this take needs"), std::string::npos)
      << small.Error;
  EXPECT_TRUE(StartChunkCache(SourceOf(take), RowBytes(kRowSamples)).Ok);
}

// A jump shows the nearest cached sample at once, and the exact one as soon
// as its row is read; nothing waits for the disk.
TEST(ChunkCache, AJumpShowsTheNearestCachedSampleThenTheExactOne) {
  auto take = std::make_shared<FakeTake>();
  auto started = StartChunkCache(SourceOf(take), kDefaultChunkCacheBytes);
  ASSERT_TRUE(started.Ok);
  ChunkCache& cache = *started.Value;
  EXPECT_FALSE(LookUpCached(cache, 0.25).Found);  // nothing cached yet
  const CachedLookup first = ExactLookup(cache, 0.25);
  ASSERT_TRUE(first.Exact);
  EXPECT_EQ(first.Index, 250);

  take->Held = true;  // the disk is slow now
  const auto before = std::chrono::steady_clock::now();
  const CachedLookup jump = LookUpCached(cache, 0.7205);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
  ASSERT_TRUE(jump.Found);
  EXPECT_FALSE(jump.Exact);
  EXPECT_EQ(jump.Index, 299);  // the last sample of the row cached before
  take->Held = false;
  const CachedLookup exact = ExactLookup(cache, 0.7205);
  ASSERT_TRUE(exact.Exact);
  EXPECT_EQ(exact.Index, 720);
  EXPECT_EQ(exact.Sample.Time, 0.72f);
  // Before the take and after it: its first and its last sample.
  EXPECT_EQ(ExactLookup(cache, -1.0).Index, 0);
  EXPECT_EQ(ExactLookup(cache, 99.0).Index, kRows * kRowSamples - 1);
}

// Playing reads ahead of the cursor; the cache keeps within its budget,
// letting the rows least recently wanted go; a row that cannot be read is
// one line and the rest goes on.
TEST(ChunkCache, ReadsAheadWithinItsBudgetAndSaysWhatFailed) {
  auto take = std::make_shared<FakeTake>();
  take->Failing = 9;
  auto started = StartChunkCache(SourceOf(take), 3 * RowBytes(kRowSamples));
  ASSERT_TRUE(started.Ok);
  ChunkCache& cache = *started.Value;
  for (double cursor = 0.0; cursor < 0.8; cursor += 0.05) {
    ReadAhead(cache, cursor, 0.15);
    const CachedLookup lookup = ExactLookup(cache, cursor);
    ASSERT_TRUE(lookup.Exact) << cursor;
    std::lock_guard lock(cache.Lock);
    EXPECT_LE(cache.CachedBytes, cache.BudgetBytes);
    EXPECT_LE(cache.Rows.size(), 3u);
  }
  EXPECT_EQ(ChunkCacheFailure(cache), "");
  ReadAhead(cache, 0.85, 0.5);
  for (int i = 0; i < 2000 && ChunkCacheFailure(cache).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(ChunkCacheFailure(cache), "the take went away");
  EXPECT_TRUE(ExactLookup(cache, 0.85).Exact);
}

}  // namespace
}  // namespace telvane
