// The checksums of a take (format version 2 on): CRC-32 (zlib's) of each row
// of the samples table and of the metadata, so that damage is told from data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "text/result.h"

struct sqlite3;
struct sqlite3_value;

namespace telvane {

// The checksum of a row of the samples table: its chunk, first_sample and
// sample_count (each as 8 little-endian bytes), then each of its blobs in
// column order, each preceded by its length (8 little-endian bytes).
uint32_t ChunkChecksum(int64_t chunk, int64_t firstSample, int64_t sampleCount,
                       std::initializer_list<std::span<const std::byte>> blobs);

// The same for any row: its integer columns, then its blobs, in column order.
uint32_t RowChecksum(std::initializer_list<int64_t> numbers,
                     std::initializer_list<std::span<const std::byte>> blobs);

// The checksum of a row of the markers table: its marker number and the bits
// of its time (each as 8 little-endian bytes), then its name's length (8
// little-endian bytes) and bytes.
uint32_t MarkerChecksum(int64_t marker, double time, std::span<const std::byte> name);

// Adds one metadata entry to a running metadata checksum (start with 0):
// the key's length and bytes, SQLite's type code of the value (one byte),
// then an integer or a real as 8 little-endian bytes, a text or a blob as its
// length and bytes, a NULL as nothing. Entries go in in key order (bytewise),
// all but metadata_checksum itself and the entries that change at every
// commit, sample_count and duration (the rows vouch for those: each row's
// checksum covers its counts, and a reader adds them up).
uint32_t AddMetadataEntry(uint32_t checksum, std::span<const std::byte> key, sqlite3_value* value);

// Whether the metadata's checksum covers the entry named key.
bool MetadataChecksumCovers(std::string_view key);

// Recomputes the metadata's checksum from the table and stores it as
// metadata_checksum; a failure carries SQLite's error text.
Result<> UpdateMetadataChecksum(sqlite3* db);

}  // namespace telvane
