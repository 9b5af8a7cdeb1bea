/*
 * Writes the recording as an MCAP file of JSON messages: frame transforms for the head, hands,
 * sensors and devices, and log messages for markers. StartMcap writes the magic and header.
 * WriteMcapSample adds one sample's messages to an in-memory chunk; once that chunk reaches 1 MiB
 * it is compressed with zstd into a chunk record followed by its message indexes. FinishMcap
 * flushes the last chunk and writes the data end, the summary, the summary offsets, the footer and
 * the closing magic. McapWriter carries the shared state: pending bytes, the running file position
 * and data checksum, channels with their per-chunk indexes, and the accumulated chunk index
 * records.
 */
#include "export/mcap_export.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "capture/device_text.h"
#include "export/foxglove_schemas.h"

namespace telvane {

// Put copies each number's bytes as they sit in memory, so the file comes out little-endian only
// on a little-endian host.
static_assert(std::endian::native == std::endian::little, "MCAP's integers are little-endian");

namespace {

// These bytes both open and close the file.
constexpr unsigned char kMagic[8] = {0x89, 'M', 'C', 'A', 'P', '0', '\r', '\n'};
enum Opcode : uint8_t {
  kHeader = 0x01,
  kFooter = 0x02,
  kSchema = 0x03,
  kChannel = 0x04,
  kMessage = 0x05,
  kChunk = 0x06,
  kMessageIndex = 0x07,
  kChunkIndex = 0x08,
  kStatistics = 0x0B,
  kSummaryOffset = 0x0E,
  kDataEnd = 0x0F,
};

// Schema ids are fixed. Channel ids are each channel's index in Channels plus one, so 0 can mean
// "no channel yet".
constexpr uint16_t kFrameTransformSchemaId = 1;
constexpr uint16_t kLogSchemaId = 2;
// A chunk is compressed once it holds this much.
constexpr std::size_t kChunkBytes = 1 << 20;
// Pending is written to the file once it holds at least this much after a chunk is added.
constexpr std::size_t kFlushBytes = 1 << 20;
constexpr int kZstdLevel = 1;

template <typename T>
void Put(std::string& out, T value) {
  // For example, a uint16_t of 1 becomes the bytes 01 00.
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

void PutString(std::string& out, std::string_view text) {
  // A uint32 length prefix, then the bytes: "json" becomes 04 00 00 00 followed by json. The same
  // form carries the byte maps in chunk indexes and statistics.
  Put(out, static_cast<uint32_t>(text.size()));
  out.append(text);
}

// Opens a record: its opcode and room for its length, which EndRecord fills.
std::size_t BeginRecord(std::string& out, Opcode opcode) {
  out.push_back(static_cast<char>(opcode));
  const std::size_t at = out.size();
  // Placeholder for the 64-bit record length.
  out.append(8, '\0');
  return at;
}

void EndRecord(std::string& out, std::size_t at) {
  // Counts only the bytes after the length field: a record with 10 content bytes gets a length of
  // 10.
  const uint64_t length = out.size() - at - 8;
  std::memcpy(out.data() + at, &length, sizeof length);
}

// Chains onto crc, so a checksum can be built up over pieces; start with 0.
uint32_t Crc(uint32_t crc, std::string_view bytes) {
  // zlib takes lengths as uInt: long runs go in pieces.
  while (!bytes.empty()) {
    // Pieces of at most 1 GiB fit in zlib's uInt length type.
    const std::size_t n = std::min<std::size_t>(bytes.size(), 1u << 30);
    crc = static_cast<uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(n)));
    bytes.remove_prefix(n);
  }
  return crc;
}

// Nanoseconds of a time on the recording clock; times before 0 (or not a
// number) count as 0.
uint64_t Nanoseconds(double seconds) {
  // The negated test also catches NaN, which fails every comparison.
  if (!(seconds > 0.0)) return 0;
  // Every time past 1.8e10 seconds gives this one value.
  if (seconds > 1.8e10) return UINT64_C(18000000000000000000);
  // Rounds to the nearest nanosecond: 1.5 s gives 1500000000.
  return static_cast<uint64_t>(std::llround(seconds * 1e9));
}

void AppendUnsigned(std::string& out, uint64_t value) {
  // 24 characters hold the 20 digits of the largest uint64_t.
  char text[24];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  out.append(text, end.ptr);
}

// The shortest text that reads back as the same float.
void AppendNumber(std::string& out, float value) {
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  out.append(text, end.ptr);
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

void AppendTimestamp(std::string& out, uint64_t nanoseconds) {
  // Opens the message's JSON object and leaves it open for the caller's further fields. For
  // example, 1500000000 ns gives sec 1 and nsec 500000000.
  out += "{\"timestamp\":{\"sec\":";
  AppendUnsigned(out, nanoseconds / 1000000000);
  out += ",\"nsec\":";
  AppendUnsigned(out, nanoseconds % 1000000000);
  out += '}';
}

// Checks only that every component is finite; unlike the glTF export, it does not test the
// rotation's length.
bool Finite(const ovrPosef& pose) {
  for (float v : {pose.Position.x, pose.Position.y, pose.Position.z, pose.Orientation.x,
                  pose.Orientation.y, pose.Orientation.z, pose.Orientation.w}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// Writes bytes of the data section, counting them into its checksum.
void Emit(McapWriter& writer, std::string_view bytes) {
  writer.Pending.append(bytes);
  writer.DataCrc = Crc(writer.DataCrc, bytes);
  // Position is the file offset of the next byte, including bytes still in Pending; chunk and
  // summary offsets are taken from it.
  writer.Position += bytes.size();
}

Result<> FlushPending(McapWriter& writer) {
  if (writer.Pending.empty()) return Done{};
  Result<> written = WriteOutput(writer.File, writer.Pending.data(), writer.Pending.size());
  // Pending is cleared even when the write fails.
  writer.Pending.clear();
  return written;
}

// Any id other than the frame transform id is written as the log schema. The same record goes once
// into a chunk and again into the summary.
void WriteSchemaRecord(std::string& out, uint16_t id) {
  const std::size_t at = BeginRecord(out, kSchema);
  Put(out, id);
  PutString(out, id == kFrameTransformSchemaId ? kFrameTransformSchemaName : kLogSchemaName);
  PutString(out, "jsonschema");
  PutString(out, id == kFrameTransformSchemaId ? kFrameTransformSchema : kLogSchema);
  EndRecord(out, at);
}

void WriteChannelRecord(std::string& out, uint16_t id, const McapChannel& channel) {
  const std::size_t at = BeginRecord(out, kChannel);
  // Follows the schema id with the topic, the message encoding and an empty metadata map.
  Put(out, id);
  Put(out, channel.Schema);
  PutString(out, channel.Topic);
  PutString(out, "json");
  Put(out, uint32_t{0});  // no metadata
  EndRecord(out, at);
}

// A frame name from a device's name: printable, blanks as underscores, and
// apart from every other device's.
std::string FrameName(McapWriter& writer, std::string_view name) {
  std::string frame = SafeDeviceText(name);
  std::replace(frame.begin(), frame.end(), ' ', '_');
  if (frame.empty()) frame = "device";
  const int uses = ++writer.FrameUses[frame];
  // Counts uses of each cleaned name: two devices both called Tracker get the frames Tracker and
  // Tracker_2.
  if (uses > 1) frame += "_" + std::to_string(uses);
  return frame;
}

uint16_t AddChannel(McapWriter& writer, uint16_t schema, std::string topic, std::string frame) {
  McapChannel channel;
  channel.Schema = schema;
  channel.Topic = std::move(topic);
  channel.Frame = std::move(frame);
  writer.Channels.push_back(std::move(channel));
  // Channels only grows, so the id stays valid for the writer's lifetime.
  const auto id = static_cast<uint16_t>(writer.Channels.size());
  if (std::find(writer.SchemasWritten.begin(), writer.SchemasWritten.end(), schema) ==
      writer.SchemasWritten.end()) {
    // A schema record goes into the current chunk just before the first channel that uses it, so
    // it precedes that channel in the data.
    WriteSchemaRecord(writer.Chunk, schema);
    writer.SchemasWritten.push_back(schema);
  }
  WriteChannelRecord(writer.Chunk, id, writer.Channels.back());
  return id;
}

uint16_t DeviceChannel(McapWriter& writer, std::string_view name) {
  std::string frame = FrameName(writer, name);
  // For example, "left hand" gives the frame left_hand and the topic /left_hand.
  std::string topic = "/" + frame;
  return AddChannel(writer, kFrameTransformSchemaId, std::move(topic), std::move(frame));
}

// Adds one message to the chunk being filled.
void AddMessage(McapWriter& writer, uint16_t channelId, uint64_t time, std::string_view data) {
  McapChannel& channel = writer.Channels[channelId - 1];
  // Records the message's offset inside the uncompressed chunk, which becomes its message index
  // entry.
  channel.ChunkIndex.emplace_back(time, writer.Chunk.size());
  const std::size_t at = BeginRecord(writer.Chunk, kMessage);
  Put(writer.Chunk, channelId);
  // Sequence numbers count each channel's messages separately, starting at 0.
  Put(writer.Chunk, channel.Sequence++);
  // The log time and the publish time are both the sample time.
  Put(writer.Chunk, time);
  Put(writer.Chunk, time);
  writer.Chunk.append(data);
  EndRecord(writer.Chunk, at);
  ++channel.Messages;
  // File-wide bounds feed the statistics record; chunk bounds feed the chunk record and its chunk
  // index.
  if (writer.MessageCount == 0 || time < writer.FirstTime) writer.FirstTime = time;
  if (writer.MessageCount == 0 || time > writer.LastTime) writer.LastTime = time;
  ++writer.MessageCount;
  if (!writer.ChunkHasMessages || time < writer.ChunkStart) writer.ChunkStart = time;
  if (!writer.ChunkHasMessages || time > writer.ChunkEnd) writer.ChunkEnd = time;
  writer.ChunkHasMessages = true;
}

void AddTransform(McapWriter& writer, uint16_t channelId, uint64_t time, const char* parent,
                  const ovrPosef& pose) {
  // A skipped pose writes no message and leaves the channel's sequence number unchanged.
  if (!Finite(pose)) return;  // JSON has no numbers for these
  std::string& json = writer.Json;
  json.clear();
  AppendTimestamp(json, time);
  json += ",\"parent_frame_id\":";
  AppendJsonString(json, parent);
  json += ",\"child_frame_id\":";
  AppendJsonString(json, writer.Channels[channelId - 1].Frame);
  json += ",\"translation\":{\"x\":";
  AppendNumber(json, pose.Position.x);
  json += ",\"y\":";
  AppendNumber(json, pose.Position.y);
  json += ",\"z\":";
  AppendNumber(json, pose.Position.z);
  json += "},\"rotation\":{\"x\":";
  AppendNumber(json, pose.Orientation.x);
  json += ",\"y\":";
  AppendNumber(json, pose.Orientation.y);
  json += ",\"z\":";
  AppendNumber(json, pose.Orientation.z);
  json += ",\"w\":";
  AppendNumber(json, pose.Orientation.w);
  json += "}}";
  AddMessage(writer, channelId, time, json);
}

void AddMarker(McapWriter& writer, const TakeMarker& marker) {
  if (writer.MarkerChannel == 0) {
    // Created on the first marker, with an empty frame, so a take without markers has no marker
    // channel.
    writer.MarkerChannel = AddChannel(writer, kLogSchemaId, kMcapMarkersTopic, "");
  }
  const uint64_t time = Nanoseconds(marker.Time);
  std::string& json = writer.Json;
  json.clear();
  AppendTimestamp(json, time);
  // Level 2 in the Log schema; the name, file and line fields are fixed.
  json += ",\"level\":2,\"message\":";
  AppendJsonString(json, SafeDeviceText(marker.Name));
  json += ",\"name\":\"telvane\",\"file\":\"\",\"line\":0}";
  AddMessage(writer, writer.MarkerChannel, time, json);
}

// Compresses the chunk being filled and writes it with its message indexes.
Result<> FlushChunk(McapWriter& writer) {
  // An empty chunk writes nothing and adds no chunk index.
  if (writer.Chunk.empty()) return Done{};
  const std::size_t bound = ZSTD_compressBound(writer.Chunk.size());
  // The compression buffer is kept in the writer and only grows, up to the largest bound needed so
  // far.
  if (writer.Compressed.size() < bound) writer.Compressed.resize(bound);
  const std::size_t compressed =
      ZSTD_compressCCtx(writer.Compressor, writer.Compressed.data(), writer.Compressed.size(),
                        writer.Chunk.data(), writer.Chunk.size(), kZstdLevel);
  if (ZSTD_isError(compressed)) {
    return Fail(std::string("cannot compress: ") + ZSTD_getErrorName(compressed));
  }
  // A chunk can hold only schema and channel records when every pose in it was skipped; it then
  // gets start and end times of 0.
  const uint64_t start = writer.ChunkHasMessages ? writer.ChunkStart : 0;
  const uint64_t end = writer.ChunkHasMessages ? writer.ChunkEnd : 0;
  std::string records;
  // The chunk record's file offset: the position before these records are emitted.
  const uint64_t chunkOffset = writer.Position;
  std::size_t at = BeginRecord(records, kChunk);
  Put(records, start);
  Put(records, end);
  Put(records, static_cast<uint64_t>(writer.Chunk.size()));
  Put(records, Crc(0, writer.Chunk));
  PutString(records, "zstd");
  Put(records, static_cast<uint64_t>(compressed));
  records.append(writer.Compressed.data(), compressed);
  EndRecord(records, at);
  // Only the chunk record's length; the message indexes that follow are counted at 628.
  const uint64_t chunkLength = records.size();
  // One message index per channel with messages in the chunk, in channel
  // order.
  std::string offsets;
  for (std::size_t i = 0; i < writer.Channels.size(); ++i) {
    McapChannel& channel = writer.Channels[i];
    if (channel.ChunkIndex.empty()) continue;
    Put(offsets, static_cast<uint16_t>(i + 1));
    // Each message index's file offset is the chunk's offset plus the bytes already built in
    // records.
    Put(offsets, chunkOffset + records.size());
    at = BeginRecord(records, kMessageIndex);
    Put(records, static_cast<uint16_t>(i + 1));
    // Byte length of the entries, 16 each (8 for the time, 8 for the offset): 3 messages give 48.
    Put(records, static_cast<uint32_t>(channel.ChunkIndex.size() * 16));
    for (const auto& [time, offset] : channel.ChunkIndex) {
      Put(records, time);
      Put(records, offset);
    }
    EndRecord(records, at);
    // Emptied so the next chunk's index starts fresh.
    channel.ChunkIndex.clear();
  }
  // Chunk indexes accumulate in the writer until FinishMcap copies them into the summary.
  at = BeginRecord(writer.ChunkIndexes, kChunkIndex);
  Put(writer.ChunkIndexes, start);
  Put(writer.ChunkIndexes, end);
  Put(writer.ChunkIndexes, chunkOffset);
  Put(writer.ChunkIndexes, chunkLength);
  PutString(writer.ChunkIndexes, offsets);  // the map: its byte length, then its entries
  Put(writer.ChunkIndexes, static_cast<uint64_t>(records.size() - chunkLength));
  PutString(writer.ChunkIndexes, "zstd");
  Put(writer.ChunkIndexes, static_cast<uint64_t>(compressed));
  Put(writer.ChunkIndexes, static_cast<uint64_t>(writer.Chunk.size()));
  EndRecord(writer.ChunkIndexes, at);
  ++writer.ChunkCount;
  writer.Chunk.clear();
  writer.ChunkHasMessages = false;
  Emit(writer, records);
  // Chunks stay in Pending until it reaches kFlushBytes, so a small file is written in one go at
  // FinishMcap.
  if (writer.Pending.size() >= kFlushBytes) return FlushPending(writer);
  return Done{};
}

void AddMarkersUpTo(McapWriter& writer, double time) {
  while (writer.NextMarker < writer.Markers.size() &&
         !(writer.Markers[writer.NextMarker].Time > time)) {
    AddMarker(writer, writer.Markers[writer.NextMarker++]);
  }
}

}  // namespace

McapWriter::~McapWriter() {
  if (Compressor != nullptr) ZSTD_freeCCtx(Compressor);
}

Result<> StartMcap(McapWriter& writer, const std::string& path, std::vector<TakeMarker> markers) {
  // The compressor exists before the file is opened, so a failed start leaves no file open.
  writer.Compressor = ZSTD_createCCtx();
  if (writer.Compressor == nullptr) return Fail("cannot start the compressor");
  if (Result<> opened = OpenOutputFile(writer.File, path); !opened.Ok) return opened;
  // A stable sort keeps markers with equal times in the order they were given.
  std::stable_sort(markers.begin(), markers.end(),
                   [](const TakeMarker& a, const TakeMarker& b) { return a.Time < b.Time; });
  writer.Markers = std::move(markers);
  std::string head(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
  const std::size_t at = BeginRecord(head, kHeader);
  PutString(head, "");  // no profile: the messages are plain JSON
  PutString(head, "telvane");
  EndRecord(head, at);
  Emit(writer, head);
  return Done{};
}

Result<> WriteMcapSample(McapWriter& writer, const TrackingSample& sample,
                         const DeviceTrack& devices, std::span<const DeviceState> states) {
  const uint64_t time = Nanoseconds(sample.Time);
  AddMarkersUpTo(writer, sample.Time);
  // On the first sample only: a room channel and its single fixed transform, stamped with that
  // sample's time.
  if (writer.Samples++ == 0) {
    // The room stands in the world turned a quarter about x: its +Y up is
    // the world's +Z.
    const uint16_t room = AddChannel(writer, kFrameTransformSchemaId, "/room", kMcapRoomFrame);
    ovrPosef turn{};
    turn.Orientation = {0.70710677f, 0.0f, 0.0f, 0.70710677f};
    AddTransform(writer, room, time, kMcapWorldFrame, turn);
  }
  const ovrTrackingState& tracking = sample.TrackingState;
  // Fixed[0..2] hold the head and hands channels, and Fixed[3 + s] holds sensor s.
  const char* fixedNames[3] = {"head", "left hand", "right hand"};
  const ovrPoseStatef* fixedPoses[3] = {&tracking.HeadPose, &tracking.HandPoses[0],
                                        &tracking.HandPoses[1]};
  const uint32_t fixedFlags[3] = {tracking.StatusFlags, tracking.HandStatusFlags[0],
                                  tracking.HandStatusFlags[1]};
  for (int i = 0; i < 3; ++i) {
    // A pose is skipped when neither its orientation nor its position is tracked; its channel is
    // created only on the first tracked pose.
    if ((fixedFlags[i] & (ovrStatus_OrientationTracked | ovrStatus_PositionTracked)) == 0) continue;
    if (writer.Fixed[i] == 0) writer.Fixed[i] = DeviceChannel(writer, fixedNames[i]);
    AddTransform(writer, writer.Fixed[i], time, kMcapRoomFrame, fixedPoses[i]->ThePose);
  }
  // Sensors beyond kMaxStoredTrackers are not stored in the sample, so the count is capped.
  const uint32_t sensors =
      sample.TrackerCount < kMaxStoredTrackers ? sample.TrackerCount : kMaxStoredTrackers;
  for (uint32_t s = 0; s < sensors; ++s) {
    const ovrTrackerPose& pose = sample.TrackerPoses[s];
    if ((pose.TrackerFlags & ovrTracker_Connected) == 0) continue;
    uint16_t& channel = writer.Fixed[3 + s];
    if (channel == 0) channel = DeviceChannel(writer, "sensor " + std::to_string(s));
    AddTransform(writer, channel, time, kMcapRoomFrame, pose.Pose);
  }
  for (const DeviceState& state : states) {
    // States that name a device outside Devices are skipped.
    if (state.Device >= devices.Devices.size()) continue;
    if ((state.Location.Flags & (kDeviceOrientationValid | kDevicePositionValid)) == 0) continue;
    if (writer.DeviceChannels.size() <= state.Device) {
      // New slots are 0, which means no channel yet, since channel ids start at 1.
      writer.DeviceChannels.resize(state.Device + 1, 0);
    }
    uint16_t& channel = writer.DeviceChannels[state.Device];
    if (channel == 0) channel = DeviceChannel(writer, devices.Devices[state.Device].Name);
    AddTransform(writer, channel, time, kMcapRoomFrame, state.Location.Pose);
  }
  // The size is checked after a whole sample, so a chunk can run past kChunkBytes by up to one
  // sample's messages.
  if (writer.Chunk.size() >= kChunkBytes) return FlushChunk(writer);
  return Done{};
}

Result<Exported> FinishMcap(McapWriter& writer) {
  // Markers timed after the last sample land here, in the final chunk.
  AddMarkersUpTo(writer, INFINITY);
  if (Result<> flushed = FlushChunk(writer); !flushed.Ok) return FailureOf(flushed);
  // The data section ends with its checksum.
  std::string end;
  std::size_t at = BeginRecord(end, kDataEnd);
  // DataCrc covers every byte from the magic up to this record.
  Put(end, writer.DataCrc);
  EndRecord(end, at);
  Emit(writer, end);

  // The summary: schemas, channels, statistics and chunk indexes, each a
  // group that a summary offset points to.
  const uint64_t summaryStart = writer.Position;
  std::string summary;
  struct Group {
    Opcode Code;
    uint64_t Start, Length;
  };
  std::vector<Group> groups;
  auto group = [&](Opcode code, std::size_t from) {
    // Records a group's file offset and length, and only when its section is not empty.
    if (summary.size() > from) groups.push_back({code, summaryStart + from, summary.size() - from});
  };
  std::size_t from = summary.size();
  for (const uint16_t schema : writer.SchemasWritten) WriteSchemaRecord(summary, schema);
  group(kSchema, from);
  from = summary.size();
  for (std::size_t i = 0; i < writer.Channels.size(); ++i) {
    WriteChannelRecord(summary, static_cast<uint16_t>(i + 1), writer.Channels[i]);
  }
  group(kChannel, from);
  from = summary.size();
  at = BeginRecord(summary, kStatistics);
  Put(summary, writer.MessageCount);
  Put(summary, static_cast<uint16_t>(writer.SchemasWritten.size()));
  Put(summary, static_cast<uint32_t>(writer.Channels.size()));
  Put(summary, uint32_t{0});  // attachments
  Put(summary, uint32_t{0});  // metadata
  Put(summary, writer.ChunkCount);
  // Both times are 0 when there are no messages.
  Put(summary, writer.MessageCount > 0 ? writer.FirstTime : uint64_t{0});
  Put(summary, writer.MessageCount > 0 ? writer.LastTime : uint64_t{0});
  std::string counts;
  // Each channel's id and its message count, written as a length-prefixed map.
  for (std::size_t i = 0; i < writer.Channels.size(); ++i) {
    Put(counts, static_cast<uint16_t>(i + 1));
    Put(counts, writer.Channels[i].Messages);
  }
  PutString(summary, counts);
  EndRecord(summary, at);
  group(kStatistics, from);
  from = summary.size();
  summary += writer.ChunkIndexes;
  group(kChunkIndex, from);
  // The summary offset records start right after the chunk indexes.
  const uint64_t offsetsStart = summaryStart + summary.size();
  for (const Group& g : groups) {
    at = BeginRecord(summary, kSummaryOffset);
    summary.push_back(static_cast<char>(g.Code));
    Put(summary, g.Start);
    Put(summary, g.Length);
    EndRecord(summary, at);
  }
  // The footer's length is known ahead: its checksum covers its own first
  // fields.
  summary.push_back(static_cast<char>(kFooter));
  Put(summary, uint64_t{8 + 8 + 4});
  Put(summary, summaryStart);
  Put(summary, offsetsStart);
  Put(summary, Crc(0, summary));  // every summary byte up to here
  summary.append(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
  // The summary bypasses Emit, so the data checksum written above stays final.
  writer.Pending += summary;
  writer.Position += summary.size();
  if (Result<> flushed = FlushPending(writer); !flushed.Ok) return FailureOf(flushed);
  if (Result<> finished = FinishOutputFile(writer.File); !finished.Ok) return FailureOf(finished);
  // Reports the number of samples passed to WriteMcapSample, not the number of messages.
  return Exported{writer.Samples};
}

Result<Exported> ExportMcap(std::span<const TrackingSample> samples, const DeviceTrack& devices,
                            const std::vector<TakeMarker>& markers, const std::string& path,
                            ExportControl* control) {
  McapWriter writer;
  if (Result<> started = StartMcap(writer, path, markers); !started.Ok) return FailureOf(started);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Checks for cancellation before every sample; a cancelled export discards the file it was
    // writing.
    if (control != nullptr && control->Cancel.load(std::memory_order_relaxed)) {
      DiscardOutputFile(writer.File);
      return Cancel();
    }
    // FrameStates supplies the device states that go with sample i.
    if (Result<> written = WriteMcapSample(writer, samples[i], devices, FrameStates(devices, i));
        !written.Ok) {
      return FailureOf(written);
    }
    if (control != nullptr) control->SamplesDone.fetch_add(1, std::memory_order_relaxed);
  }
  return FinishMcap(writer);
}

}  // namespace telvane
