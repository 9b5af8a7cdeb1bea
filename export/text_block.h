// A piece of an export's text, built by one formatting thread and written
// out by another: bytes of its own, interleaved with references to long
// texts shared by many blocks (the COLLADA key times), which are written from
// where they are instead of being copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace telvane {

// Own bytes [Offset, Offset + Size) of the block, or the whole of a shared
// text, read only when the piece is written.
struct TextPiece {
  const std::string* Shared = nullptr;
  std::size_t Offset = 0;
  std::size_t Size = 0;
};

struct TextBlock {
  std::unique_ptr<char[]> Bytes;  // the first Size of Capacity bytes are text
  std::size_t Size = 0;
  std::size_t Capacity = 0;
  std::vector<TextPiece> Pieces;  // in the order they are written
  std::uint64_t Progress = 0;     // the export's units of work this block completes
};

// Empties the block, keeping its storage.
void ClearBlock(TextBlock& block);

// Room for at least extra more bytes; returns where they start. Text put
// there counts once CommitBytes is given its end.
char* ReserveBytes(TextBlock& block, std::size_t extra);
void CommitBytes(TextBlock& block, const char* end);

void AppendText(TextBlock& block, std::string_view text);

// text may still be in the making (by an earlier block) while this block is
// formatted; it must be complete when this block is written and stay
// unchanged until then.
void AppendShared(TextBlock& block, const std::string& text);

}  // namespace telvane
