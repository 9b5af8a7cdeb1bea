// Reading a take a row at a time, in whatever order: opened once (the take
// checked and its rows indexed by time), then any row read on demand, so that
// a take of hours is played, exported or summarised in bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "capture/device_track.h"
#include "capture/sample_timing.h"
#include "capture/tracking_sample.h"
#include "takes/take_file.h"

namespace telvane {

// One row of the take's samples as the index knows it.
struct TakeChunkEntry {
  int64_t Chunk = 0;        // its number in the file
  int64_t FirstSample = 0;  // its first sample, numbered among the samples kept
  int64_t SampleCount = 0;
  float FirstTime = 0.0f;  // the Time of its first and last sample
  float LastTime = 0.0f;
};

// The samples of one row with their timing (one per sample, or none for a
// take without timing) and their extra devices (one frame per sample, the
// devices' numbers those of TakeReaderDevices; none for a take without
// devices).
struct TakeChunk {
  int64_t FirstSample = 0;
  std::vector<TrackingSample> Samples;
  std::vector<SampleTiming> Timing;
  DeviceTrack Devices;  // States and Ends only
};

struct TakeReader;
struct TakeReaderDeleter {
  void operator()(TakeReader* reader) const;
};
using TakeReaderHandle = std::unique_ptr<TakeReader, TakeReaderDeleter>;

// What OpenTakeReader gives: the reader, and what is missing from the take
// (as TakeRead::Warning says it).
struct OpenedTake {
  TakeReaderHandle Reader;
  TakeRead Read;
};

// Opens the take at path as ReadTake reads it (the same checks, the same
// lines), indexing its rows: rows left out as damaged are not in the index.
Result<OpenedTake> OpenTakeReader(const std::string& path);

// The take's description (its counts those of the samples kept).
const TakeInfo& TakeReaderInfo(const TakeReader& reader);
// The rows kept, in order.
std::span<const TakeChunkEntry> TakeReaderIndex(const TakeReader& reader);
// The take's extra devices (none before format version 4).
const std::vector<DeviceEntry>& TakeReaderDevices(const TakeReader& reader);

// Reads row `entry` of the index (0 to its size - 1) into chunk. Fails with
// one line when the file changed or went since it was opened.
Result<> ReadTakeChunk(TakeReader& reader, std::size_t entry, TakeChunk& chunk);

// The index entry of the row holding the sample nearest before or at time
// (the first row for a time before the take, the last after it); 0 for a
// take without samples.
std::size_t ChunkAtTime(const TakeReader& reader, double time);

}  // namespace telvane
