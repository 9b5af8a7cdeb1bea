/*
 * Lays out a binary glTF container in a caller's buffer. GlbSize gives the byte count to allocate.
 * WriteGlbFrame then fills the header, the blank-padded JSON chunk and the BIN chunk's header, and
 * returns where the binary data goes. Both functions round chunk bodies up to four bytes.
 */
#include "export/gltf_glb.h"

#include <bit>
#include <cstring>
#include <limits>

namespace telvane {

static_assert(std::endian::native == std::endian::little,
              "the GLB writer copies numbers in the machine's byte order");

namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kChunkHeaderSize = 8;

// Rounds up to a multiple of four: 13 gives 16, and 16 stays 16.
constexpr size_t PaddedToFour(size_t size) { return (size + 3) & ~size_t{3}; }

std::byte* Put32(std::byte* out, uint32_t value) {
  std::memcpy(out, &value, sizeof value);
  return out + sizeof value;
}

}  // namespace

std::optional<size_t> GlbSize(size_t jsonSize, size_t binSize) {
  constexpr size_t kLimit = std::numeric_limits<uint32_t>::max();
  if (jsonSize > kLimit || binSize > kLimit) return std::nullopt;
  // For example, 10 bytes of JSON and no binary data give 12 + 8 + 12 = 32 bytes.
  size_t size = kHeaderSize + kChunkHeaderSize + PaddedToFour(jsonSize);
  if (binSize > 0) size += kChunkHeaderSize + PaddedToFour(binSize);
  if (size > kLimit) return std::nullopt;
  return size;
}

std::byte* WriteGlbFrame(std::byte* out, std::string_view json, size_t binSize) {
  const size_t jsonChunk = PaddedToFour(json.size());
  out = Put32(out, kGlbMagic);
  out = Put32(out, kGlbVersion);
  // The optional is dereferenced without a check, so callers must pass sizes that GlbSize
  // accepted.
  out = Put32(out, static_cast<uint32_t>(*GlbSize(json.size(), binSize)));
  out = Put32(out, static_cast<uint32_t>(jsonChunk));
  out = Put32(out, kGlbJsonChunk);
  std::memcpy(out, json.data(), json.size());
  std::memset(out + json.size(), ' ', jsonChunk - json.size());
  out += jsonChunk;
  if (binSize > 0) {
    out = Put32(out, static_cast<uint32_t>(PaddedToFour(binSize)));
    out = Put32(out, kGlbBinaryChunk);
  }
  return out;
}

}  // namespace telvane
