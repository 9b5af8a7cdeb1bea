// The recording as an MCAP file for the tools that read MCAP: one channel per
// device carrying foxglove.FrameTransform messages (JSON) of the device's
// frame under the "room" frame, the markers as foxglove.Log messages, in
// zstd-compressed chunks with message indexes, a summary and a chunk index
// so that readers can seek. The writer is fed the samples one by one, in
// order.
#pragma once

#include <zstd.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "capture/device_track.h"
#include "capture/take_marker.h"
#include "capture/tracking_sample.h"
#include "export/export_control.h"
#include "export/export_result.h"
#include "export/output_file.h"

namespace telvane {

// The frame every device's pose is given in: the runtime's room, +Y up. A
// single transform places it in "world" (+Z up, as the readers' 3D views
// expect) turned a quarter about x.
inline constexpr const char* kMcapRoomFrame = "room";
inline constexpr const char* kMcapWorldFrame = "world";
inline constexpr const char* kMcapMarkersTopic = "/markers";

struct McapChannel {
  uint16_t Schema = 0;
  std::string Topic;
  std::string Frame;
  uint64_t Messages = 0;
  uint32_t Sequence = 0;
  // (log time, offset in the chunk's records) of this channel's messages in
  // the chunk being filled.
  std::vector<std::pair<uint64_t, uint64_t>> ChunkIndex;
};

struct McapWriter {
  OutputFile File;
  uint64_t Position = 0;  // bytes written to File
  uint32_t DataCrc = 0;   // of the data section so far
  std::string Pending;    // bytes not yet written to File
  std::string Chunk;      // the uncompressed records of the chunk being filled
  uint64_t ChunkStart = 0, ChunkEnd = 0;
  bool ChunkHasMessages = false;
  std::string Compressed;
  ZSTD_CCtx* Compressor = nullptr;
  std::vector<McapChannel> Channels;  // channel id i + 1
  std::vector<uint16_t> SchemasWritten;
  std::string ChunkIndexes;  // the summary's chunk index records
  uint32_t ChunkCount = 0;
  uint64_t MessageCount = 0;
  uint64_t FirstTime = 0, LastTime = 0;
  // The channel of each head, hand, sensor and take device, 0 until met.
  uint16_t Fixed[3 + kMaxStoredTrackers] = {};
  std::vector<uint16_t> DeviceChannels;  // by index into the take's devices
  std::map<std::string, int> FrameUses;  // to keep frame names apart
  std::vector<TakeMarker> Markers;       // sorted by time
  std::size_t NextMarker = 0;
  uint16_t MarkerChannel = 0;
  uint64_t Samples = 0;
  std::string Json;  // one message's text, kept to avoid allocating
  McapWriter() = default;
  McapWriter(const McapWriter&) = delete;
  McapWriter& operator=(const McapWriter&) = delete;
  ~McapWriter();
};

// Creates the file (it takes path's name only once finished).
Result<> StartMcap(McapWriter& writer, const std::string& path, std::vector<TakeMarker> markers);

// The next sample: its devices as in the take (devices), states those of
// the sample (see FrameStates).
Result<> WriteMcapSample(McapWriter& writer, const TrackingSample& sample,
                         const DeviceTrack& devices, std::span<const DeviceState> states);

Result<Exported> FinishMcap(McapWriter& writer);

// The whole recording; devices holds one frame per sample, or none. control
// may be null.
Result<Exported> ExportMcap(std::span<const TrackingSample> samples, const DeviceTrack& devices,
                            const std::vector<TakeMarker>& markers, const std::string& path,
                            ExportControl* control = nullptr);

}  // namespace telvane
