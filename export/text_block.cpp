/*
 * Builds a TextBlock's bytes and its piece list: ReserveBytes and CommitBytes append own bytes,
 * merging them into the last own piece, and AppendShared adds a piece that points at an outside
 * string. Pieces hold offsets rather than pointers, so regrowing Bytes leaves them valid.
 */
#include "export/text_block.h"

#include <algorithm>
#include <cstring>

namespace telvane {

void ClearBlock(TextBlock& block) {
  block.Size = 0;
  block.Pieces.clear();
  block.Progress = 0;
}

char* ReserveBytes(TextBlock& block, std::size_t extra) {
  if (block.Capacity - block.Size < extra) {
    // Doubling, at least Size + extra, at least 4096: Size 4000, extra 200 and Capacity 4096 give
    // 8192. Pointers from an earlier ReserveBytes are stale afterwards.
    const std::size_t capacity =
        std::max({block.Capacity * 2, block.Size + extra, std::size_t{4096}});
    std::unique_ptr<char[]> bytes(new char[capacity]);
    if (block.Size > 0) std::memcpy(bytes.get(), block.Bytes.get(), block.Size);
    block.Bytes = std::move(bytes);
    block.Capacity = capacity;
  }
  return block.Bytes.get() + block.Size;
}

void CommitBytes(TextBlock& block, const char* end) {
  const std::size_t size = static_cast<std::size_t>(end - (block.Bytes.get() + block.Size));
  if (size == 0) return;
  if (!block.Pieces.empty() && block.Pieces.back().Shared == nullptr) {
    block.Pieces.back().Size += size;  // own bytes follow on from the last piece
  } else {
    block.Pieces.push_back({nullptr, block.Size, size});
  }
  block.Size += size;
}

void AppendText(TextBlock& block, std::string_view text) {
  char* first = ReserveBytes(block, text.size());
  if (!text.empty()) std::memcpy(first, text.data(), text.size());
  CommitBytes(block, first + text.size());
}

void AppendShared(TextBlock& block, const std::string& text) {
  block.Pieces.push_back({&text, 0, 0});
}

}  // namespace telvane
