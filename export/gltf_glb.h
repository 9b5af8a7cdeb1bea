// The binary glTF container: a 12-byte header, the JSON chunk padded with
// blanks to four bytes, then the BIN chunk (left out when there is no binary
// data). All numbers little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace telvane {

inline constexpr uint32_t kGlbMagic = 0x46546C67;  // "glTF"
inline constexpr uint32_t kGlbVersion = 2;
inline constexpr uint32_t kGlbJsonChunk = 0x4E4F534A;    // "JSON"
inline constexpr uint32_t kGlbBinaryChunk = 0x004E4942;  // "BIN\0"

// The whole file's size for a JSON text and binSize bytes of binary data
// (a multiple of four), or nothing when it passes the format's 4 GiB limit.
std::optional<size_t> GlbSize(size_t jsonSize, size_t binSize);

// Writes the header, the JSON chunk and the BIN chunk's header into out,
// which holds GlbSize bytes; returns where the binSize bytes of binary data
// go.
std::byte* WriteGlbFrame(std::byte* out, std::string_view json, size_t binSize);

}  // namespace telvane
