/*
 * Keeps a take's rows in memory for playback, read by a worker thread of each cache's own.
 * LookUpCached and ReadAhead run on the caller's thread: they map a time to an index entry, queue
 * that entry in Wanted and wake the worker, which reads one row at a time and files it in Rows.
 * Rows, Recent, Wanted, CachedBytes and Failure are touched only under Lock, and Evict trims the
 * cache to BudgetBytes after each read.
 */
#include "takes/chunk_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace telvane {

namespace {

// Rows asked for and not yet read, at most: a scrub that outruns the disk
// drops the rows it has passed.
constexpr std::size_t kMaxWanted = 64;

// Mebibytes with one decimal, for the refusal message: 268435456 bytes gives "256.0 MB".
std::string Megabytes(std::size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// Marks entry the most recently wanted of the cached rows.
void Touch(ChunkCache& cache, std::size_t entry) {
  cache.Recent.remove(entry);
  cache.Recent.push_front(entry);
}

// Lets rows go, least recently wanted first, until the budget holds; the
// row just read stays.
void Evict(ChunkCache& cache, std::size_t keep) {
  // Stops at one entry left, so the row just read stays even if it alone exceeds the budget;
  // StartChunkCache refuses any budget below the largest row.
  while (cache.CachedBytes > cache.BudgetBytes && cache.Recent.size() > 1) {
    std::size_t oldest = cache.Recent.back();
    // When the oldest is the kept row, it moves to the front and the next oldest goes instead.
    if (oldest == keep) {
      cache.Recent.pop_back();
      cache.Recent.push_front(keep);
      oldest = cache.Recent.back();
    }
    cache.Recent.pop_back();
    const auto row = cache.Rows.find(oldest);
    if (row == cache.Rows.end()) continue;
    cache.CachedBytes -= RowBytes(row->second->Samples.size());
    cache.Rows.erase(row);
  }
}

void RunWorker(ChunkCache& cache) {
  std::unique_lock lock(cache.Lock);
  for (;;) {
    cache.Wake.wait(lock, [&] { return cache.Stop || !cache.Wanted.empty(); });
    if (cache.Stop) return;
    const std::size_t entry = cache.Wanted.front();
    cache.Wanted.erase(cache.Wanted.begin());
    // A lookup made while this row was being read queues it again; once the row is read, such
    // repeats are skipped here.
    if (cache.Rows.contains(entry)) continue;
    // The read runs without the lock, so lookups never wait on the disk.
    lock.unlock();
    auto row = std::make_shared<CachedRow>();
    const Result<> read = cache.Source.Read(entry, *row);
    lock.lock();
    // A failed row is not cached and Failure keeps its error; a later lookup asks for it again.
    if (!read.Ok) {
      cache.Failure = read.Error;
      continue;
    }
    cache.CachedBytes += RowBytes(row->Samples.size());
    cache.Rows[entry] = std::move(row);
    Touch(cache, entry);
    Evict(cache, entry);
  }
}

// The last sample of row at or before time (its first for a time before it).
std::size_t SampleAtTime(const CachedRow& row, double time) {
  // With samples at 0.0, 0.5 and 1.0 and time 0.7, upper_bound lands on 1.0, so index 1, the
  // sample at 0.5, is returned.
  const auto after = std::upper_bound(
      row.Samples.begin(), row.Samples.end(), time,
      [](double t, const TrackingSample& s) { return t < static_cast<double>(s.Time); });
  return after == row.Samples.begin() ? 0
                                      : static_cast<std::size_t>(after - row.Samples.begin()) - 1;
}

CachedLookup Found(const CachedRow& row, std::size_t at, bool exact) {
  CachedLookup lookup;
  lookup.Found = true;
  lookup.Exact = exact;
  lookup.Sample = row.Samples[at];
  lookup.Index = row.FirstSample + static_cast<int64_t>(at);
  return lookup;
}

void Want(ChunkCache& cache, std::size_t entry, bool first) {
  auto& wanted = cache.Wanted;
  const auto there = std::find(wanted.begin(), wanted.end(), entry);
  // A lookup's entry moves to the front even if it is already queued; a read-ahead entry goes to
  // the back only when it is not queued, so no entry is listed twice.
  if (first) {
    if (there != wanted.end()) wanted.erase(there);
    wanted.insert(wanted.begin(), entry);
  } else if (there == wanted.end()) {
    wanted.push_back(entry);
  }
  if (wanted.size() > kMaxWanted) wanted.resize(kMaxWanted);
}

}  // namespace

// Stop is set under the lock so the worker's wait sees it; the join keeps the worker from
// outliving the members it uses.
ChunkCache::~ChunkCache() {
  {
    std::lock_guard lock(Lock);
    Stop = true;
  }
  Wake.notify_all();
  if (Worker.joinable()) Worker.join();
}

std::size_t RowBytes(std::size_t rowSamples) {
  return sizeof(CachedRow) + rowSamples * sizeof(TrackingSample);
}

Result<std::unique_ptr<ChunkCache>> StartChunkCache(RowSource source, std::size_t budgetBytes) {
  int64_t largest = 0;
  for (const CachedRowEntry& entry : source.Index) largest = std::max(largest, entry.SampleCount);
  const std::size_t needed = RowBytes(static_cast<std::size_t>(largest));
  if (budgetBytes < needed) {
    return Fail("a playback cache of " + Megabytes(budgetBytes) +
                " is too small: one chunk of this take needs " + Megabytes(needed));
  }
  auto cache = std::make_unique<ChunkCache>();
  cache->Source = std::move(source);
  cache->BudgetBytes = budgetBytes;
  // The worker gets a raw pointer: the destructor joins it before any member dies, and the fields
  // are set before the thread starts.
  ChunkCache* started = cache.get();
  cache->Worker = std::thread([started] { RunWorker(*started); });
  return cache;
}

std::size_t RowAtTime(std::span<const CachedRowEntry> index, double time) {
  const auto after = std::upper_bound(
      index.begin(), index.end(), time,
      [](double t, const CachedRowEntry& e) { return t < static_cast<double>(e.FirstTime); });
  // With rows starting at 0, 10 and 20 seconds, time 15 gives entry 1 and time -1 gives entry 0.
  return after == index.begin() ? 0 : static_cast<std::size_t>(after - index.begin()) - 1;
}

CachedLookup LookUpCached(ChunkCache& cache, double time) {
  if (cache.Source.Index.empty()) return {};
  const std::size_t entry = RowAtTime(cache.Source.Index, time);
  std::lock_guard lock(cache.Lock);
  if (const auto row = cache.Rows.find(entry); row != cache.Rows.end()) {
    Touch(cache, entry);
    if (!row->second->Samples.empty()) {
      return Found(*row->second, SampleAtTime(*row->second, time), true);
    }
  }
  Want(cache, entry, true);
  cache.Wake.notify_one();
  // Meanwhile the cached sample nearest in the take: the last of the cached
  // row before, or the first of the one after, whichever lies closer.
  const auto after = cache.Rows.upper_bound(entry);
  const CachedRow* before = after == cache.Rows.begin() ? nullptr : std::prev(after)->second.get();
  const CachedRow* next = after == cache.Rows.end() ? nullptr : after->second.get();
  if (before != nullptr && before->Samples.empty()) before = nullptr;
  if (next != nullptr && next->Samples.empty()) next = nullptr;
  if (before != nullptr && next != nullptr) {
    const double behind = time - static_cast<double>(before->Samples.back().Time);
    const double ahead = static_cast<double>(next->Samples.front().Time) - time;
    // Example: the row before ends at 4.8 and the one after starts at 6.0; at time 5.5, behind is
    // 0.7 and ahead is 0.5, so the later sample wins. A tie keeps the earlier one.
    if (ahead < behind) before = nullptr;
  }
  if (before != nullptr) return Found(*before, before->Samples.size() - 1, false);
  if (next != nullptr) return Found(*next, 0, false);
  return {};
}

void ReadAhead(ChunkCache& cache, double time, double seconds) {
  if (cache.Source.Index.empty()) return;
  const std::size_t from = RowAtTime(cache.Source.Index, time);
  const std::size_t to = RowAtTime(cache.Source.Index, time + seconds);
  std::lock_guard lock(cache.Lock);
  // Touched from the furthest on, so that the nearest stay the most recent.
  for (std::size_t entry = to + 1; entry-- > from;) {
    if (cache.Rows.contains(entry)) Touch(cache, entry);
  }
  for (std::size_t entry = from; entry <= to; ++entry) {
    // Queued behind a lookup's request; past kMaxWanted, the rows furthest ahead are dropped
    // first.
    if (!cache.Rows.contains(entry)) Want(cache, entry, false);
  }
  cache.Wake.notify_one();
}

std::string ChunkCacheFailure(ChunkCache& cache) {
  std::lock_guard lock(cache.Lock);
  return cache.Failure;
}

}  // namespace telvane
