#include "export/block_pipeline.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace telvane {

namespace {

std::atomic<int> formattingThreads{0};

// Formatting threads besides the writing thread, which formats too while
// the block it is to write next is still in the making.
int HelpersToUse(std::size_t count) {
  int threads = formattingThreads.load();
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  // More formatters than slots would only wait; a sequence of one or two
  // blocks is not worth a thread.
  threads = std::clamp(threads, 1, static_cast<int>(kBlockPipelineDepth) - 1);
  return count <= 2 ? 0 : threads - 1;
}

bool Cancelled(const ExportControl* control) {
  return control != nullptr && control->Cancel.load(std::memory_order_relaxed);
}

// Adds the block's work to the export's progress.
struct Progress {
  ExportControl* Control;
  std::uint64_t UnitsPerSample;
  std::uint64_t Units = 0;

  void Add(const TextBlock& block) {
    if (Control == nullptr) return;
    const std::uint64_t before = Units / UnitsPerSample;
    Units += block.Progress;
    const std::uint64_t after = Units / UnitsPerSample;
    if (after != before) Control->SamplesDone.fetch_add(after - before);
  }
};

Result<> WriteBlock(OutputFile& file, const TextBlock& block) {
  for (const TextPiece& piece : block.Pieces) {
    Result<> written = piece.Shared != nullptr
                           ? WriteOutput(file, piece.Shared->data(), piece.Shared->size())
                           : WriteOutput(file, block.Bytes.get() + piece.Offset, piece.Size);
    if (!written.Ok) return written;
  }
  return Done{};
}

Result<Exported> WriteOnOneThread(OutputFile& file, std::size_t count, Progress& progress,
                                  ExportControl* control, const FormatBlockFunction& format) {
  TextBlock block;
  for (std::size_t index = 0; index < count; ++index) {
    if (Cancelled(control)) return Cancel();
    ClearBlock(block);
    format(index, block);
    if (Result<> written = WriteBlock(file, block); !written.Ok) return FailureOf(written);
    progress.Add(block);
  }
  return Exported{};
}

// The blocks in flight: block b is formatted into slot b % depth once block
// b - depth has been written, and written once it is formatted.
struct Pipeline {
  std::mutex Mutex;
  std::condition_variable Formatted;  // a slot became ready to write
  std::condition_variable Written;    // a slot became free, or the pipeline stops
  std::array<TextBlock, kBlockPipelineDepth> Slots;
  std::array<bool, kBlockPipelineDepth> Ready{};
  std::size_t Count = 0;
  std::size_t NextToClaim = 0;
  std::size_t WrittenCount = 0;
  bool Stop = false;
};

// Formats the next unclaimed block if its slot is free; false when there is
// none to claim now. Called with the lock held, which it drops meanwhile.
bool FormatNextBlock(Pipeline& pipeline, std::unique_lock<std::mutex>& lock,
                     const FormatBlockFunction& format) {
  const std::size_t index = pipeline.NextToClaim;
  if (pipeline.Stop || index >= pipeline.Count ||
      index >= pipeline.WrittenCount + kBlockPipelineDepth) {
    return false;
  }
  ++pipeline.NextToClaim;
  TextBlock& block = pipeline.Slots[index % kBlockPipelineDepth];
  lock.unlock();
  ClearBlock(block);
  format(index, block);
  lock.lock();
  pipeline.Ready[index % kBlockPipelineDepth] = true;
  pipeline.Formatted.notify_one();
  return true;
}

// A helper thread: formats blocks in order of claim until none are left.
// Blocks are claimed in order, so the earliest unfinished block always has a
// thread and nothing it waits for lies behind it.
void HelpFormat(Pipeline& pipeline, const FormatBlockFunction& format) {
  std::unique_lock lock(pipeline.Mutex);
  for (;;) {
    if (pipeline.Stop || pipeline.NextToClaim >= pipeline.Count) return;
    if (!FormatNextBlock(pipeline, lock, format)) pipeline.Written.wait(lock);
  }
}

Result<Exported> WriteFormattedBlocks(OutputFile& file, Pipeline& pipeline, Progress& progress,
                                      ExportControl* control, const FormatBlockFunction& format) {
  for (std::size_t index = 0; index < pipeline.Count; ++index) {
    const std::size_t slot = index % kBlockPipelineDepth;
    {
      // While the block is not ready, format a later one rather than wait.
      std::unique_lock lock(pipeline.Mutex);
      while (!pipeline.Ready[slot]) {
        if (!FormatNextBlock(pipeline, lock, format)) pipeline.Formatted.wait(lock);
      }
    }
    if (Cancelled(control)) return Cancel();
    // The slot is not touched by a formatter until it is handed back below.
    if (Result<> written = WriteBlock(file, pipeline.Slots[slot]); !written.Ok) {
      return FailureOf(written);
    }
    progress.Add(pipeline.Slots[slot]);
    {
      std::lock_guard lock(pipeline.Mutex);
      pipeline.Ready[slot] = false;
      pipeline.WrittenCount = index + 1;
    }
    pipeline.Written.notify_all();
  }
  return Exported{};
}

}  // namespace

Result<Exported> WriteBlocks(OutputFile& file, std::size_t count, std::uint64_t unitsPerSample,
                             ExportControl* control, const FormatBlockFunction& format) {
  Progress progress{control, std::max<std::uint64_t>(unitsPerSample, 1)};
  const int helpers = HelpersToUse(count);
  if (helpers <= 0) return WriteOnOneThread(file, count, progress, control, format);

  Pipeline pipeline;
  pipeline.Count = count;
  std::vector<std::thread> threads;
  for (int t = 0; t < helpers; ++t) {
    try {
      threads.emplace_back(HelpFormat, std::ref(pipeline), std::cref(format));
    } catch (const std::system_error&) {
      break;  // fewer threads than asked for still finish the work
    }
  }
  Result<Exported> result = WriteFormattedBlocks(file, pipeline, progress, control, format);
  {
    std::lock_guard lock(pipeline.Mutex);
    pipeline.Stop = true;
  }
  pipeline.Written.notify_all();
  for (std::thread& thread : threads) thread.join();
  return result;
}

void SetFormattingThreads(int count) { formattingThreads.store(count); }

}  // namespace telvane
