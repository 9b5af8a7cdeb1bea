// How a row of a take stores its records from format version 5 on: the
// records made alike, then compressed with zstd. Making them alike is two
// steps that lose nothing: each 32-bit word less the same word of the record
// before it (for device states: of the same device's state before it), then
// the bytes regrouped by their place, so that the nearly constant high bytes
// of slowly moving values lie side by side. See docs/recording-format.md.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace telvane {

// Packs records of recordBytes each (a multiple of 4) into packed.
void PackRecords(std::span<const std::byte> records, std::size_t recordBytes,
                 std::vector<std::byte>& packed);

// Unpacks what PackRecords made into records, which must come out exactly
// expectedBytes long (a multiple of recordBytes); false, with records
// unspecified, for anything else.
bool UnpackRecords(std::span<const std::byte> packed, std::size_t recordBytes,
                   std::size_t expectedBytes, std::vector<std::byte>& records);

// The same for device state records (64 bytes, the device's number in the
// first word): each is made alike against the state of the same device
// before it in the row.
void PackStates(std::span<const std::byte> states, std::vector<std::byte>& packed);
bool UnpackStates(std::span<const std::byte> packed, std::size_t expectedBytes,
                  std::vector<std::byte>& states);

}  // namespace telvane
