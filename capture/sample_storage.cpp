#include "capture/sample_storage.h"

#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/report.h"

namespace telvane {

namespace {

// Used when the system does not say how much memory it has.
constexpr std::size_t kFallbackReservedBytes = std::size_t{64} << 30;

std::size_t PageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

std::size_t PageRoundedBytes(std::size_t samples) {
  const std::size_t page = PageSize();
  return (samples * sizeof(TrackingSample) + page - 1) / page * page;
}

// The recording lives in memory, so it can never outgrow memory and swap
// together: a range of that size is never outgrown in practice.
std::size_t MachineMemorySamples() {
  struct sysinfo info {};
  std::size_t bytes = kFallbackReservedBytes;
  if (sysinfo(&info) == 0 && info.totalram > 0) {
    bytes = (static_cast<std::size_t>(info.totalram) + static_cast<std::size_t>(info.totalswap)) *
            info.mem_unit;
  }
  return bytes / sizeof(TrackingSample);
}

[[noreturn]] void FailForMemory(const char* what) {
  const int error = errno;
  Report(std::string("no memory for the recording: ") + what + ": " + std::strerror(error));
  std::abort();
}

// Pages are committed in place. The range was reserved without a swap
// reservation, so this only marks the pages usable: the system provides each
// one, zeroed, when it is first written.
void Commit(SampleBlock& block, std::size_t capacity) {
  const std::size_t from = PageRoundedBytes(block.Capacity.load(std::memory_order_relaxed));
  const std::size_t to = PageRoundedBytes(capacity);
  if (to > from) {
    char* start = reinterpret_cast<char*>(block.Data) + from;
    if (mprotect(start, to - from, PROT_READ | PROT_WRITE) != 0) FailForMemory("commit");
  }
  block.Capacity.store(capacity, std::memory_order_relaxed);
}

// A block of capacity samples in a range of up to reservedSamples; where the
// system refuses a range that large (an address-space limit), a smaller one,
// down to exactly what the capacity needs.
std::shared_ptr<SampleBlock> CreateBlock(std::size_t capacity, std::size_t reservedSamples) {
  std::size_t reserved = std::max(reservedSamples, capacity);
  const std::size_t needed = PageRoundedBytes(capacity);
  auto block = std::make_shared<SampleBlock>();
  for (;;) {
    const std::size_t bytes = std::max(PageRoundedBytes(reserved), needed);
    void* range =
        mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range != MAP_FAILED) {
      block->Data = static_cast<TrackingSample*>(range);
      block->ReservedBytes = bytes;
      block->ReservedSamples = bytes / sizeof(TrackingSample);
      break;
    }
    if (bytes == needed) FailForMemory("reserve");
    reserved /= 2;
  }
  Commit(*block, capacity);
  return block;
}

}  // namespace

SampleBlock::~SampleBlock() {
  if (Data != nullptr) {
    munmap(Data, ReservedBytes);
  }
}

SampleStorage CreateSampleStorage(std::size_t capacity) {
  return CreateSampleStorage(capacity, MachineMemorySamples());
}

SampleStorage CreateSampleStorage(std::size_t capacity, std::size_t reservedSamples) {
  SampleStorage storage;
  storage.Block = CreateBlock(capacity, reservedSamples);
  return storage;
}

void GrowSampleStorage(SampleStorage& storage, std::size_t capacity) {
  if (!storage.Block) {
    storage = CreateSampleStorage(capacity);
    return;
  }
  SampleBlock& block = *storage.Block;
  if (capacity <= block.Capacity.load(std::memory_order_relaxed)) return;
  if (capacity <= block.ReservedSamples) {
    Commit(block, capacity);
    return;
  }
  // Past the reserved range: copy into a new one. Views keep the old block.
  std::shared_ptr<SampleBlock> larger =
      CreateBlock(capacity, std::max(MachineMemorySamples(), 2 * capacity));
  const std::size_t size = block.Size.load(std::memory_order_relaxed);
  std::memcpy(static_cast<void*>(larger->Data), block.Data, size * sizeof(TrackingSample));
  larger->Size.store(size, std::memory_order_release);
  storage.Block = std::move(larger);
}

void PushSample(SampleStorage& storage, const TrackingSample& sample) {
  SampleBlock& block = *storage.Block;
  const std::size_t size = block.Size.load(std::memory_order_relaxed);
  block.Data[size] = sample;
  block.Size.store(size + 1, std::memory_order_release);
}

void EmptySampleStorage(SampleStorage& storage) {
  if (!storage.Block) return;
  // Acquire pairs with the release of the last view, so every read a view made
  // is over before the samples are overwritten.
  if (storage.Block->Views.load(std::memory_order_acquire) == 0) {
    storage.Block->Size.store(0, std::memory_order_relaxed);
    return;
  }
  storage = CreateSampleStorage(storage.capacity());
}

RecordingView ViewSamples(const SampleStorage& storage) {
  RecordingView view;
  if (!storage.Block) return view;
  const std::shared_ptr<SampleBlock>& block = storage.Block;
  block->Views.fetch_add(1, std::memory_order_relaxed);
  // The view shares the block and counts itself out when its last copy goes.
  view.Storage = std::shared_ptr<const SampleBlock>(
      block.get(),
      [held = block](const SampleBlock*) { held->Views.fetch_sub(1, std::memory_order_release); });
  view.Samples = {block->Data, block->Size.load(std::memory_order_acquire)};
  return view;
}

void ExtendView(RecordingView& view) {
  if (!view.Storage) return;
  view.Samples = {view.Storage->Data, view.Storage->Size.load(std::memory_order_acquire)};
}

}  // namespace telvane
