// The storage of a recording: one contiguous array of samples in an address
// range reserved from the system up front. Growing commits more of that range
// in place, so it neither moves nor copies a sample and costs one system call
// rather than a pass over the recording. Committed pages that nothing has
// written cost no resident memory.
//
// Exports read the samples through views on threads of their own while
// recording goes on: appends only ever write behind a view, and emptying a
// viewed recording starts new storage instead of overwriting the old.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>

#include "capture/tracking_sample.h"

namespace telvane {

// One reserved address range. The pages that hold the first Capacity samples
// are readable and writable; the rest of the range is reserved but
// inaccessible until a growth commits it.
struct SampleBlock {
  SampleBlock() = default;
  SampleBlock(const SampleBlock&) = delete;
  SampleBlock& operator=(const SampleBlock&) = delete;
  ~SampleBlock();  // returns the whole range to the system

  TrackingSample* Data = nullptr;
  std::size_t ReservedBytes = 0;  // the whole range, a multiple of the page size
  std::size_t ReservedSamples = 0;
  // Written by the appending thread only; atomic so that a thread following
  // the recording may read it meanwhile.
  std::atomic<std::size_t> Capacity{0};
  // The number of samples recorded. Only the appending thread writes it, each
  // time after the sample it counts (release), so a reader that loads it
  // (acquire) sees every sample it counts.
  std::atomic<std::size_t> Size{0};
  // Views handed out and not yet released. While there is one, the samples
  // counted so far never change.
  std::atomic<int> Views{0};
};

// The samples recorded so far, oldest first, with the read interface of a
// standard vector. Appending and emptying happen on one thread, and views are
// taken there; a view may be read on any thread. Another thread may follow a
// recording by sharing its Block while holding a view of it: it then only
// reads, and the samples it reads never change.
struct SampleStorage {
  SampleStorage() = default;
  SampleStorage(SampleStorage&&) noexcept = default;
  SampleStorage& operator=(SampleStorage&&) noexcept = default;
  // A copy would append into the same block as its original.
  SampleStorage(const SampleStorage&) = delete;
  SampleStorage& operator=(const SampleStorage&) = delete;

  std::size_t size() const { return Block ? Block->Size.load(std::memory_order_acquire) : 0; }
  std::size_t capacity() const {
    return Block ? Block->Capacity.load(std::memory_order_relaxed) : 0;
  }
  bool empty() const { return size() == 0; }
  const TrackingSample* data() const { return Block ? Block->Data : nullptr; }
  const TrackingSample& operator[](std::size_t i) const { return Block->Data[i]; }
  const TrackingSample& back() const { return Block->Data[size() - 1]; }
  const TrackingSample* begin() const { return data(); }
  const TrackingSample* end() const { return data() + size(); }

  std::shared_ptr<SampleBlock> Block;  // null until storage is first needed
};

// An immutable view of the samples recorded up to the moment it was taken.
// Storage keeps the viewed samples alive and unchanged for as long as any copy
// of the view exists, whatever the recording does meanwhile.
struct RecordingView {
  std::span<const TrackingSample> Samples;
  std::shared_ptr<const SampleBlock> Storage;
};

// Empty storage with room for capacity samples, none of it written. The
// address range reserved behind it is the size of the machine's memory (less
// where the system refuses that much), so in practice it is never outgrown.
SampleStorage CreateSampleStorage(std::size_t capacity);
// The same with an address range of reservedSamples samples at most.
SampleStorage CreateSampleStorage(std::size_t capacity, std::size_t reservedSamples);

// Raises the capacity to at least capacity samples. Within the reserved range
// the samples stay where they are; past it (storage larger than the machine's
// memory) they are copied to a new, larger range, which views do not see.
void GrowSampleStorage(SampleStorage& storage, std::size_t capacity);

// Appends one sample; the storage must have room for it (size < capacity).
void PushSample(SampleStorage& storage, const TrackingSample& sample);

// Makes the storage empty, keeping its capacity. Unless a view holds it the
// storage itself is kept; a viewed storage is left to its views and new
// storage takes its place.
void EmptySampleStorage(SampleStorage& storage);

// A view of every sample recorded so far. Taken on the appending thread.
RecordingView ViewSamples(const SampleStorage& storage);

// Extends a view to every sample its storage holds now: the samples recorded
// since it was taken, as long as the recording has continued in the same
// storage. Safe on any thread while recording goes on.
void ExtendView(RecordingView& view);

}  // namespace telvane
