// Writes an export's text as a sequence of blocks: formatted on every core,
// written in order in large writes, with at most kBlockPipelineDepth blocks
// in memory at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "export/export_control.h"
#include "export/export_result.h"
#include "export/output_file.h"
#include "export/text_block.h"

namespace telvane {

inline constexpr std::size_t kBlockPipelineDepth = 4;

// Fills block index of an export (the block arrives empty). Called on any
// thread, for several blocks at once: it must only read what the blocks
// share. Block b is formatted only after every block up to
// b - kBlockPipelineDepth has been written out, so it may read what those
// blocks made.
using FormatBlockFunction = std::function<void(std::size_t index, TextBlock& block)>;

// Writes blocks 0 to count - 1 to file in order. control (nullable) is
// polled between blocks; SamplesDone advances by the sum of the written
// blocks' Progress divided by unitsPerSample. Returns Ok, Cancelled or the
// system's reason for a failed write; the file is left open either way.
Result<Exported> WriteBlocks(OutputFile& file, std::size_t count, std::uint64_t unitsPerSample,
                             ExportControl* control, const FormatBlockFunction& format);

// How many threads format blocks: 0 (the default) uses every core; 1 formats
// on the writing thread alone. For tests that compare the two.
void SetFormattingThreads(int count);

}  // namespace telvane
