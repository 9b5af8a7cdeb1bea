/*
 * Computes zlib CRC-32 checksums over a take's rows and its metadata, using a fixed byte layout.
 * Numbers go in as 8 little-endian bytes, and every variable-length value is preceded by its
 * length, so equal values always feed the same bytes whatever the host. UpdateMetadataChecksum
 * reads the metadata table in key order, feeds each covered entry through AddMetadataEntry, and
 * writes the result back as metadata_checksum.
 */
#include "takes/take_checksum.h"

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace telvane {

namespace {

uint32_t AddBytes(uint32_t checksum, const void* data, std::size_t size) {
  // zlib takes at most 4 GiB at once.
  const auto* bytes = static_cast<const Bytef*>(data);
  // Feeds at most 1 GiB per crc32 call so that each part fits in uInt. Each call continues from
  // the previous value, so the result equals a single pass over the whole buffer.
  uLong crc = checksum;
  while (size > 0) {
    const auto part = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    crc = crc32(crc, bytes, part);
    bytes += part;
    size -= part;
  }
  return static_cast<uint32_t>(crc);
}

uint32_t AddNumber(uint32_t checksum, uint64_t value) {
  unsigned char bytes[8];
  // The bytes come from shifts rather than a memory copy, so the order is little-endian on any
  // host: 0x0102 gives 02 01 00 00 00 00 00 00.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  return AddBytes(checksum, bytes, sizeof bytes);
}

uint32_t AddSized(uint32_t checksum, const void* data, std::size_t size) {
  // The length prefix keeps the boundaries between blobs in the sum: "ab","c" and "a","bc" feed
  // different bytes. An empty value adds only its length, 0.
  checksum = AddNumber(checksum, size);
  return size > 0 ? AddBytes(checksum, data, size) : checksum;
}

}  // namespace

uint32_t ChunkChecksum(int64_t chunk, int64_t firstSample, int64_t sampleCount,
                       std::initializer_list<std::span<const std::byte>> blobs) {
  return RowChecksum({chunk, firstSample, sampleCount}, blobs);
}

uint32_t RowChecksum(std::initializer_list<int64_t> numbers,
                     std::initializer_list<std::span<const std::byte>> blobs) {
  uint32_t checksum = 0;
  for (const int64_t number : numbers)
    checksum = AddNumber(checksum, static_cast<uint64_t>(number));
  for (const std::span<const std::byte> blob : blobs) {
    checksum = AddSized(checksum, blob.data(), blob.size());
  }
  return checksum;
}

uint32_t MarkerChecksum(int64_t marker, double time, std::span<const std::byte> name) {
  uint32_t checksum = AddNumber(0, static_cast<uint64_t>(marker));
  // The time is taken by its bit pattern, so 0.0 and -0.0 differ, and NaN payloads count.
  checksum = AddNumber(checksum, std::bit_cast<uint64_t>(time));
  return AddSized(checksum, name.data(), name.size());
}

uint32_t AddMetadataEntry(uint32_t checksum, std::span<const std::byte> key, sqlite3_value* value) {
  checksum = AddSized(checksum, key.data(), key.size());
  const int type = sqlite3_value_type(value);
  // The one-byte type code comes first, so values of different types never feed the same bytes,
  // for instance an integer and a text that print alike.
  const unsigned char code = static_cast<unsigned char>(type);
  checksum = AddBytes(checksum, &code, 1);
  switch (type) {
    case SQLITE_INTEGER:
      return AddNumber(checksum, static_cast<uint64_t>(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
      return AddNumber(checksum, std::bit_cast<uint64_t>(sqlite3_value_double(value)));
    case SQLITE_TEXT: {
      const unsigned char* text = sqlite3_value_text(value);
      return AddSized(checksum, text, static_cast<std::size_t>(sqlite3_value_bytes(value)));
    }
    case SQLITE_BLOB: {
      const void* blob = sqlite3_value_blob(value);
      return AddSized(checksum, blob, static_cast<std::size_t>(sqlite3_value_bytes(value)));
    }
    default:
      // A NULL, or any other type, adds only its type byte.
      return checksum;
  }
}

bool MetadataChecksumCovers(std::string_view key) {
  return key != "metadata_checksum" && key != "sample_count" && key != "duration";
}

Result<> UpdateMetadataChecksum(sqlite3* db) {
  sqlite3_stmt* entries = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, value FROM metadata ORDER BY key", -1, &entries,
                         nullptr) != SQLITE_OK) {
    return Fail(sqlite3_errmsg(db));
  }
  uint32_t checksum = 0;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(entries)) == SQLITE_ROW) {
    // The key is read as a blob, so its bytes are taken as stored with no text conversion; a NULL
    // key counts as empty.
    const auto* key = static_cast<const char*>(sqlite3_column_blob(entries, 0));
    const auto keyBytes = static_cast<std::size_t>(sqlite3_column_bytes(entries, 0));
    const std::string_view name(key != nullptr ? key : "", key != nullptr ? keyBytes : 0);
    if (!MetadataChecksumCovers(name)) continue;
    checksum = AddMetadataEntry(checksum, std::as_bytes(std::span(name)),
                                sqlite3_column_value(entries, 1));
  }
  sqlite3_finalize(entries);
  // A step that ended in an error rather than SQLITE_DONE fails the whole update, and nothing is
  // stored.
  if (step != SQLITE_DONE) return Fail(sqlite3_errmsg(db));
  sqlite3_stmt* store = nullptr;
  if (sqlite3_prepare_v2(db,
                         "INSERT OR REPLACE INTO metadata(key, value) VALUES "
                         "('metadata_checksum', ?1)",
                         -1, &store, nullptr) != SQLITE_OK) {
    return Fail(sqlite3_errmsg(db));
  }
  // The 32-bit checksum widens to a nonnegative int64, so it is stored as written.
  sqlite3_bind_int64(store, 1, checksum);
  const int stored = sqlite3_step(store);
  sqlite3_finalize(store);
  if (stored != SQLITE_DONE) return Fail(sqlite3_errmsg(db));
  return Done{};
}

}  // namespace telvane
