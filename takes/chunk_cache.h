// A bounded cache of a take's rows for playback from disk: rows are read on a
// worker thread of the cache's own, never on the caller's; the caller looks a
// time up at once and gets the exact sample when its row is cached, else the
// nearest cached one while the row is read. Playing asks for the rows ahead
// of the cursor. Rows beyond the budget go, least recently wanted first.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "capture/tracking_sample.h"
#include "text/result.h"

namespace telvane {

inline constexpr std::size_t kDefaultChunkCacheBytes = std::size_t{256} << 20;

// One row of the take as its index knows it.
struct CachedRowEntry {
  int64_t FirstSample = 0;
  int64_t SampleCount = 0;
  float FirstTime = 0.0f;  // the Time of its first and last sample
  float LastTime = 0.0f;
};

// One row read: its samples, in order.
struct CachedRow {
  int64_t FirstSample = 0;
  std::vector<TrackingSample> Samples;
};

// Where the rows come from: the take's index and a way to read row `entry`
// (called on the cache's worker only).
struct RowSource {
  std::vector<CachedRowEntry> Index;
  std::function<Result<>(std::size_t entry, CachedRow& row)> Read;
};

// What a lookup gives: the sample for the time asked, or, while its row is
// being read, the cached sample nearest to it; none when nothing is cached.
struct CachedLookup {
  bool Found = false;
  bool Exact = false;
  TrackingSample Sample{};
  int64_t Index = -1;  // the sample's number in the take
};

struct ChunkCache {
  RowSource Source;
  std::size_t BudgetBytes = 0;

  std::mutex Lock;
  std::condition_variable Wake;
  std::map<std::size_t, std::shared_ptr<const CachedRow>> Rows;  // cached, by entry
  std::list<std::size_t> Recent;    // cached entries, most recently wanted first
  std::vector<std::size_t> Wanted;  // to read, most urgent first
  std::size_t CachedBytes = 0;
  std::string Failure;  // the last read that failed, as one line
  bool Stop = false;
  std::thread Worker;

  ChunkCache() = default;
  ChunkCache(const ChunkCache&) = delete;
  ChunkCache& operator=(const ChunkCache&) = delete;
  ~ChunkCache();
};

// The bytes one row of rowSamples samples takes in the cache.
std::size_t RowBytes(std::size_t rowSamples);

// Starts the cache's worker over source with a budget of budgetBytes; a
// budget below what the largest row needs is refused with one line.
Result<std::unique_ptr<ChunkCache>> StartChunkCache(RowSource source, std::size_t budgetBytes);

// The sample for time, without waiting: the row holding it is asked for
// first when it is not cached.
CachedLookup LookUpCached(ChunkCache& cache, double time);

// Asks for the rows from time to time + seconds (playing: ahead of the
// cursor), after any row asked for by a lookup.
void ReadAhead(ChunkCache& cache, double time, double seconds);

// The index entry of the row holding time: the last row starting at or
// before it (the first row for a time before the take).
std::size_t RowAtTime(std::span<const CachedRowEntry> index, double time);

// Why the last read failed (a take deleted or cut short meanwhile); empty
// when none did.
std::string ChunkCacheFailure(ChunkCache& cache);

}  // namespace telvane
