// The extra devices of a take (format version 4 on): the devices table, and
// one row of device_samples beside each row of samples holding the states
// of the devices listed at each of its samples. See
// docs/recording-format.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "capture/device_track.h"
#include "takes/take_checksum.h"
#include "text/result.h"

struct sqlite3;

namespace telvane {

// Bytes of one encoded device state: device u32, flags u32, the pose
// (orientation x, y, z, w, position x, y, z), linear and angular velocity,
// radius, each float.
inline constexpr std::size_t kDeviceStateRecordSize = 64;
// The most states one sample may hold in a take.
inline constexpr std::size_t kMaxStatesPerSample = kMaxTrackedDevices + 2 * kHandJointCount + 1;

void EncodeDeviceState(const DeviceState& state, std::byte* out);
void DecodeDeviceState(const std::byte* in, DeviceState& state);

// Writes row `device` of the devices table. Inside the caller's transaction.
Result<> WriteDeviceRow(sqlite3* db, uint32_t device, const DeviceEntry& entry);

// Writes (or rewrites) row `chunk` of device_samples: counts holds one 16-bit
// count per sample, states the encoded states one after the other. sums, when
// given, are the running sums of counts and states for a row rewritten as it
// fills (start from {} with each new row).
Result<> WriteDeviceChunk(sqlite3* db, int64_t chunk, int64_t firstSample,
                          const std::vector<std::byte>& counts,
                          const std::vector<std::byte>& states,
                          std::array<BlobSum, 2>* sums = nullptr);

// The rows of samples as the reader met them: kept (their samples read, in
// order) or left out as damaged.
struct SampleRowRead {
  int64_t Chunk;
  int64_t FirstSample;
  int64_t SampleCount;
  bool Kept;
};

// Reads the devices and their states for the kept rows, one frame per kept
// sample. Damaged device rows, and rows of states that fail their checksum
// or do not fit their samples, leave those samples without states (a gap);
// the value (empty when none) then says so, as it says how many states name
// devices the take does not list. Tables that cannot be read leave every
// sample without states, said in the value too: only running out of memory
// fails. Without keepStates the states are let go after each row (the
// devices and the value are the same): to check a take in bounded memory.
Result<std::string> ReadTakeDevices(sqlite3* db, std::span<const SampleRowRead> rows,
                                    DeviceTrack& track, bool keepStates = true);

// Encodes one sample's states for a row of device_samples.
void AppendEncodedFrame(std::span<const DeviceState> states, std::vector<std::byte>& counts,
                        std::vector<std::byte>& encoded);

}  // namespace telvane
