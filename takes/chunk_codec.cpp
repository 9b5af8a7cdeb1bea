#include "takes/chunk_codec.h"

#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace telvane {

namespace {

// Fast enough for a thousand full-body samples a second on one core many
// times over, and within a few percent of the slower levels' size.
constexpr int kCompressionLevel = 3;
constexpr std::size_t kStateBytes = 64;

uint32_t Word(const std::byte* at) {
  uint32_t word = 0;
  std::memcpy(&word, at, 4);
  return word;
}

// words (count records of recordWords each) into byte planes: byte b of
// word w of record r goes to ((b * recordWords) + w) * count + r.
void ToPlanes(const std::vector<uint32_t>& words, std::size_t recordWords, std::byte* out) {
  const std::size_t count = recordWords == 0 ? 0 : words.size() / recordWords;
  for (std::size_t w = 0; w < recordWords; ++w) {
    std::byte* planes[4];
    for (std::size_t b = 0; b < 4; ++b) planes[b] = out + (b * recordWords + w) * count;
    for (std::size_t r = 0; r < count; ++r) {
      const uint32_t word = words[r * recordWords + w];
      for (std::size_t b = 0; b < 4; ++b) planes[b][r] = static_cast<std::byte>(word >> (8 * b));
    }
  }
}

void FromPlanes(const std::byte* in, std::size_t recordWords, std::vector<uint32_t>& words) {
  const std::size_t count = recordWords == 0 ? 0 : words.size() / recordWords;
  for (std::size_t w = 0; w < recordWords; ++w) {
    const std::byte* planes[4];
    for (std::size_t b = 0; b < 4; ++b) planes[b] = in + (b * recordWords + w) * count;
    for (std::size_t r = 0; r < count; ++r) {
      uint32_t word = 0;
      for (std::size_t b = 0; b < 4; ++b)
        word |= std::to_integer<uint32_t>(planes[b][r]) << (8 * b);
      words[r * recordWords + w] = word;
    }
  }
}

// Buffers kept from row to row: a take is read and written a row at a time,
// and fresh megabytes for every row cost more in page faults than the rest.
std::vector<std::byte>& PlainBuffer() {
  thread_local std::vector<std::byte> plain;
  return plain;
}
std::vector<uint32_t>& WordBuffer() {
  thread_local std::vector<uint32_t> words;
  return words;
}

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// For each state, in order, the index of the latest state of the same device
// before it (kNone for a device's first state in the row); device numbers
// are the first words, at most 2^16 in a take.
void LatestOfDevice(const std::vector<uint32_t>& words, std::size_t recordWords,
                    std::vector<std::size_t>& latest) {
  uint32_t most = 0;
  for (std::size_t r = 0; r * recordWords < words.size(); ++r)
    most = std::max(most, words[r * recordWords]);
  // A device number no take holds would only make the table large.
  latest.assign(std::min<std::size_t>(most, 1u << 20) + 1, kNone);
}

void Compress(const std::vector<std::byte>& plain, std::vector<std::byte>& packed) {
  packed.resize(ZSTD_compressBound(plain.size()));
  const std::size_t size =
      ZSTD_compress(packed.data(), packed.size(), plain.data(), plain.size(), kCompressionLevel);
  // Compressing into a buffer of the bound's size cannot fail.
  packed.resize(ZSTD_isError(size) ? 0 : size);
}

// The frame must say its size, and that size must be expectedBytes.
bool Decompress(std::span<const std::byte> packed, std::size_t expectedBytes,
                std::vector<std::byte>& plain) {
  const unsigned long long size = ZSTD_getFrameContentSize(packed.data(), packed.size());
  if (size != expectedBytes) return false;
  plain.resize(expectedBytes);
  const std::size_t got = ZSTD_decompress(plain.data(), plain.size(), packed.data(), packed.size());
  return !ZSTD_isError(got) && got == expectedBytes;
}

}  // namespace

void PackRecords(std::span<const std::byte> records, std::size_t recordBytes,
                 std::vector<std::byte>& packed) {
  const std::size_t recordWords = recordBytes / 4;
  std::vector<uint32_t>& words = WordBuffer();
  words.resize(records.size() / 4);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const uint32_t word = Word(records.data() + 4 * i);
    words[i] = i < recordWords ? word : word - Word(records.data() + 4 * (i - recordWords));
  }
  std::vector<std::byte>& plain = PlainBuffer();
  plain.resize(words.size() * 4);
  ToPlanes(words, recordWords, plain.data());
  Compress(plain, packed);
}

bool UnpackRecords(std::span<const std::byte> packed, std::size_t recordBytes,
                   std::size_t expectedBytes, std::vector<std::byte>& records) {
  if (recordBytes == 0 || recordBytes % 4 != 0 || expectedBytes % recordBytes != 0) return false;
  std::vector<std::byte>& plain = PlainBuffer();
  if (!Decompress(packed, expectedBytes, plain)) return false;
  const std::size_t recordWords = recordBytes / 4;
  const std::size_t count = expectedBytes / recordBytes;
  records.resize(expectedBytes);
  // Each word's planes in turn, summed as they are read, straight into the
  // records.
  const auto* in = reinterpret_cast<const uint8_t*>(plain.data());
  auto* out = reinterpret_cast<uint8_t*>(records.data());
  for (std::size_t w = 0; w < recordWords; ++w) {
    const uint8_t* p0 = in + (0 * recordWords + w) * count;
    const uint8_t* p1 = in + (1 * recordWords + w) * count;
    const uint8_t* p2 = in + (2 * recordWords + w) * count;
    const uint8_t* p3 = in + (3 * recordWords + w) * count;
    uint32_t sum = 0;
    for (std::size_t r = 0; r < count; ++r) {
      sum += uint32_t{p0[r]} | uint32_t{p1[r]} << 8 | uint32_t{p2[r]} << 16 | uint32_t{p3[r]} << 24;
      std::memcpy(out + (r * recordWords + w) * 4, &sum, 4);
    }
  }
  return true;
}

void PackStates(std::span<const std::byte> states, std::vector<std::byte>& packed) {
  constexpr std::size_t kWords = kStateBytes / 4;
  const std::size_t count = states.size() / kStateBytes;
  std::vector<uint32_t>& words = WordBuffer();
  words.resize(count * kWords);
  for (std::size_t r = 0; r < count; ++r) words[r * kWords] = Word(states.data() + r * kStateBytes);
  std::vector<std::size_t> latest;
  LatestOfDevice(words, kWords, latest);
  for (std::size_t r = 0; r < count; ++r) {
    const std::byte* state = states.data() + r * kStateBytes;
    const uint32_t device = words[r * kWords];
    const std::size_t before = device < latest.size() ? latest[device] : kNone;
    for (std::size_t w = 1; w < kWords; ++w) {
      const uint32_t word = Word(state + 4 * w);
      words[r * kWords + w] =
          before == kNone ? word : word - Word(states.data() + before * kStateBytes + 4 * w);
    }
    if (device < latest.size()) latest[device] = r;
  }
  std::vector<std::byte>& plain = PlainBuffer();
  plain.resize(words.size() * 4);
  ToPlanes(words, kWords, plain.data());
  Compress(plain, packed);
}

bool UnpackStates(std::span<const std::byte> packed, std::size_t expectedBytes,
                  std::vector<std::byte>& states) {
  constexpr std::size_t kWords = kStateBytes / 4;
  if (expectedBytes % kStateBytes != 0) return false;
  std::vector<std::byte>& plain = PlainBuffer();
  if (!Decompress(packed, expectedBytes, plain)) return false;
  const std::size_t count = expectedBytes / kStateBytes;
  std::vector<uint32_t>& words = WordBuffer();
  words.resize(count * kWords);
  FromPlanes(plain.data(), kWords, words);
  std::vector<std::size_t> latest;
  LatestOfDevice(words, kWords, latest);
  for (std::size_t r = 0; r < count; ++r) {
    const uint32_t device = words[r * kWords];
    const std::size_t before = device < latest.size() ? latest[device] : kNone;
    if (before != kNone) {
      for (std::size_t w = 1; w < kWords; ++w) words[r * kWords + w] += words[before * kWords + w];
    }
    if (device < latest.size()) latest[device] = r;
  }
  states.resize(expectedBytes);
  if (!words.empty()) std::memcpy(states.data(), words.data(), expectedBytes);
  return true;
}

}  // namespace telvane
