/*
 * Reads and writes a take's device data in two SQLite tables: devices, with one checksummed row
 * describing each device, and device_samples, with one chunk row per sample row holding a two-byte
 * state count per sample and the states packed as fixed-size records. Writers pack states with
 * EncodeDeviceState or AppendEncodedFrame and store them with WriteDeviceRow and WriteDeviceChunk.
 * ReadTakeDevices first reads devices to map each stored device number to its place in
 * track.Devices, then walks device_samples alongside the caller's sample rows. Damaged rows become
 * empty frames counted into one warning line; only running out of memory fails the read.
 */
#include "takes/take_devices.h"

#include <sqlite3.h>

#include <bit>
#include <cstring>
#include <memory>

#include "takes/take_checksum.h"

namespace telvane {

namespace {

// Put and Get copy native bytes, so the stored layout matches only on a little-endian host; any
// other build stops here.
static_assert(std::endian::native == std::endian::little,
              "device records are stored as the little-endian bytes of their fields");

// Longest name, role or path a take's device may have.
constexpr int64_t kMaxDeviceTextBytes = 1024;
// Devices a take may list: every device a long take could meet.
constexpr int64_t kMaxTakeDevices = 1 << 16;

// Used as the deleter of Statement, so every early return finalizes its statement.
struct Finalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// Returns null when preparation fails; callers then read sqlite3_errmsg for the reason.
Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return nullptr;
  return Statement(statement);
}

// The caller must have sizeof value bytes of room at out; the cursor advances past what was
// written.
template <typename T>
void Put(std::byte*& out, const T& value) {
  std::memcpy(out, &value, sizeof value);
  out += sizeof value;
}

template <typename T>
void Get(const std::byte*& in, T& value) {
  std::memcpy(&value, in, sizeof value);
  in += sizeof value;
}

// SQLite returns a null pointer for an empty blob or a NULL, mapped here to an empty span. The
// span points into SQLite's memory and holds only until the statement steps again or is finalized.
std::span<const std::byte> Column(sqlite3_stmt* s, int column) {
  const auto* data = static_cast<const std::byte*>(sqlite3_column_blob(s, column));
  const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(s, column));
  return data == nullptr ? std::span<const std::byte>() : std::span(data, bytes);
}

std::string Text(std::span<const std::byte> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// With SQLITE_STATIC the bytes must outlive the step, which holds here because each writer steps
// before its arguments go out of scope. A null pointer would store SQL NULL instead of an empty
// blob.
void BindBlob(sqlite3_stmt* s, int index, const void* data, std::size_t bytes) {
  // Never NULL, also when empty.
  sqlite3_bind_blob64(s, index, bytes == 0 ? "" : data, bytes, SQLITE_STATIC);
}

// Reads the devices table: every intact row, and for every device number the
// index it has in track.Devices (or -1 when its row is damaged).
Result<> ReadDevices(sqlite3* db, DeviceTrack& track, std::vector<int64_t>& index,
                     int64_t& damaged) {
  // Ascending device numbers let index be built by position: index[d] is filled when device d
  // arrives.
  Statement statement =
      Prepare(db,
              "SELECT device, kind, hand, joint, name, role, path, checksum FROM devices "
              "ORDER BY device");
  if (!statement) return Fail(sqlite3_errmsg(db));
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
    sqlite3_stmt* s = statement.get();
    const int64_t device = sqlite3_column_int64(s, 0);
    const int64_t kind = sqlite3_column_int64(s, 1);
    const int64_t hand = sqlite3_column_int64(s, 2);
    const int64_t joint = sqlite3_column_int64(s, 3);
    const std::span<const std::byte> name = Column(s, 4);
    const std::span<const std::byte> role = Column(s, 5);
    const std::span<const std::byte> path = Column(s, 6);
    if (sqlite3_errcode(db) == SQLITE_NOMEM) return Fail("out of memory");
    // index.size() is one past the last number seen, so a smaller number is a duplicate or
    // negative. For example, with index size 3 a second row for device 2 is counted here.
    if (device < static_cast<int64_t>(index.size()) || device >= kMaxTakeDevices) {
      ++damaged;  // a number no device of a take has
      continue;
    }
    // Rows missing before this one: their devices are lost.
    while (static_cast<int64_t>(index.size()) < device) {
      index.push_back(-1);
      ++damaged;
    }
    // The checksum covers every stored field, so any changed number or text makes the row damaged.
    const bool intact = sqlite3_column_int64(s, 7) ==
                        int64_t{RowChecksum({device, kind, hand, joint}, {name, role, path})};
    // Kind runs from 0 to Gaze, hand from -1 to 1, joint from -1 to kHandJointCount - 1, and each
    // text is at most 1024 bytes.
    const bool fits = kind >= 0 && kind <= static_cast<int64_t>(DeviceKind::Gaze) && hand >= -1 &&
                      hand <= 1 && joint >= -1 && joint < kHandJointCount &&
                      static_cast<int64_t>(name.size()) <= kMaxDeviceTextBytes &&
                      static_cast<int64_t>(role.size()) <= kMaxDeviceTextBytes &&
                      static_cast<int64_t>(path.size()) <= kMaxDeviceTextBytes;
    if (!intact || !fits) {
      index.push_back(-1);
      ++damaged;
      continue;
    }
    DeviceEntry entry;
    entry.Kind = static_cast<DeviceKind>(kind);
    entry.Hand = static_cast<int32_t>(hand);
    entry.Joint = static_cast<int32_t>(joint);
    entry.Name = Text(name);
    entry.Role = Text(role);
    entry.Path = Text(path);
    // The index entry is the position in track.Devices, which DecodeRow uses to renumber states.
    index.push_back(static_cast<int64_t>(track.Devices.size()));
    track.Devices.push_back(std::move(entry));
  }
  // Any end other than SQLITE_DONE is a failure, and ReadTakeDevices then leaves all devices out.
  if (step != SQLITE_DONE) return Fail(sqlite3_errmsg(db));
  return Done{};
}

// Decodes one row of states into frames, or returns false when it does not
// fit its samples.
bool DecodeRow(std::span<const std::byte> counts, std::span<const std::byte> states,
               int64_t sampleCount, int64_t stateCount, const std::vector<int64_t>& index,
               DeviceTrack& track, int64_t& unknown) {
  // Counts hold two bytes per sample: with three samples counts must be six bytes, and states
  // exactly stateCount records.
  if (counts.size() != static_cast<std::size_t>(sampleCount) * 2 || stateCount < 0 ||
      states.size() != static_cast<std::size_t>(stateCount) * kDeviceStateRecordSize) {
    return false;
  }
  // This first pass checks the whole row before anything is appended, so once it passes, decoding
  // cannot fail halfway.
  uint64_t total = 0;
  for (int64_t i = 0; i < sampleCount; ++i) {
    uint16_t n = 0;
    std::memcpy(&n, counts.data() + 2 * i, 2);
    if (n > kMaxStatesPerSample) return false;
    total += n;
  }
  // The per-sample counts must add up to stateCount; counts 2, 0 and 1 require stateCount 3.
  if (total != static_cast<uint64_t>(stateCount)) return false;
  const std::byte* in = states.data();
  for (int64_t i = 0; i < sampleCount; ++i) {
    uint16_t n = 0;
    std::memcpy(&n, counts.data() + 2 * i, 2);
    for (uint16_t k = 0; k < n; ++k, in += kDeviceStateRecordSize) {
      DeviceState state{};
      DecodeDeviceState(in, state);
      // Each state naming a number past the devices table is counted once as unknown.
      if (state.Device >= index.size()) {
        ++unknown;  // a device the take does not list
        continue;
      }
      // Dropped without counting again: its device was already counted as damaged.
      if (index[state.Device] < 0) continue;  // a damaged device, counted as such

      // Stored device numbers become positions in track.Devices, which differ once rows are
      // missing or damaged.
      state.Device = static_cast<uint32_t>(index[state.Device]);
      track.States.push_back(state);
    }
    // Ends holds the running state total after each sample, so sample i's states are
    // States[Ends[i-1], Ends[i]), the first starting at 0.
    track.Ends.push_back(track.States.size());
  }
  return true;
}

// Keeps one Ends entry per sample when a chunk's states are lost, so frames stay aligned with
// samples.
void EmptyFrames(DeviceTrack& track, int64_t count) {
  for (int64_t i = 0; i < count; ++i) track.Ends.push_back(track.States.size());
}

}  // namespace

// The device number, the flags, then fourteen floats in this order; DecodeDeviceState reads the
// same order, so changing one means changing both.
void EncodeDeviceState(const DeviceState& state, std::byte* out) {
  const DeviceLocation& l = state.Location;
  Put(out, state.Device);
  Put(out, l.Flags);
  for (float v : {l.Pose.Orientation.x, l.Pose.Orientation.y, l.Pose.Orientation.z,
                  l.Pose.Orientation.w, l.Pose.Position.x, l.Pose.Position.y, l.Pose.Position.z,
                  l.LinearVelocity.x, l.LinearVelocity.y, l.LinearVelocity.z, l.AngularVelocity.x,
                  l.AngularVelocity.y, l.AngularVelocity.z, l.Radius}) {
    Put(out, v);
  }
}

void DecodeDeviceState(const std::byte* in, DeviceState& state) {
  DeviceLocation& l = state.Location;
  Get(in, state.Device);
  Get(in, l.Flags);
  for (float* v :
       {&l.Pose.Orientation.x, &l.Pose.Orientation.y, &l.Pose.Orientation.z, &l.Pose.Orientation.w,
        &l.Pose.Position.x, &l.Pose.Position.y, &l.Pose.Position.z, &l.LinearVelocity.x,
        &l.LinearVelocity.y, &l.LinearVelocity.z, &l.AngularVelocity.x, &l.AngularVelocity.y,
        &l.AngularVelocity.z, &l.Radius}) {
    Get(in, *v);
  }
}

// INSERT OR REPLACE overwrites an earlier row for the same device number. The checksum uses the
// same values ReadDevices recomputes from the row.
Result<> WriteDeviceRow(sqlite3* db, uint32_t device, const DeviceEntry& entry) {
  Statement statement = Prepare(db,
                                "INSERT OR REPLACE INTO devices(device, kind, hand, joint, name, "
                                "role, path, checksum) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  if (!statement) return Fail(sqlite3_errmsg(db));
  sqlite3_stmt* s = statement.get();
  const auto kind = static_cast<int64_t>(entry.Kind);
  sqlite3_bind_int64(s, 1, device);
  sqlite3_bind_int64(s, 2, kind);
  sqlite3_bind_int64(s, 3, entry.Hand);
  sqlite3_bind_int64(s, 4, entry.Joint);
  BindBlob(s, 5, entry.Name.data(), entry.Name.size());
  BindBlob(s, 6, entry.Role.data(), entry.Role.size());
  BindBlob(s, 7, entry.Path.data(), entry.Path.size());
  sqlite3_bind_int64(
      s, 8,
      RowChecksum({device, kind, entry.Hand, entry.Joint},
                  {std::as_bytes(std::span(entry.Name)), std::as_bytes(std::span(entry.Role)),
                   std::as_bytes(std::span(entry.Path))}));
  if (sqlite3_step(s) != SQLITE_DONE) return Fail(sqlite3_errmsg(db));
  return Done{};
}

// With sums null a zeroed pair is caught up over the whole blobs; otherwise the caller's running
// sums are carried across calls. Either way the reader checks this column against RowChecksum over
// the full counts and states.
Result<> WriteDeviceChunk(sqlite3* db, int64_t chunk, int64_t firstSample,
                          const std::vector<std::byte>& counts,
                          const std::vector<std::byte>& states, std::array<BlobSum, 2>* sums) {
  Statement statement =
      Prepare(db,
              "INSERT OR REPLACE INTO device_samples(chunk, first_sample, sample_count, "
              "state_count, counts, states, checksum) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  if (!statement) return Fail(sqlite3_errmsg(db));
  sqlite3_stmt* s = statement.get();
  // Counts are two bytes per sample, so a 6-byte counts blob records three samples.
  const auto sampleCount = static_cast<int64_t>(counts.size() / 2);
  const auto stateCount = static_cast<int64_t>(states.size() / kDeviceStateRecordSize);
  sqlite3_bind_int64(s, 1, chunk);
  sqlite3_bind_int64(s, 2, firstSample);
  sqlite3_bind_int64(s, 3, sampleCount);
  sqlite3_bind_int64(s, 4, stateCount);
  BindBlob(s, 5, counts.data(), counts.size());
  BindBlob(s, 6, states.data(), states.size());
  std::array<BlobSum, 2> whole{};  // without running sums: the row summed from its start
  std::array<BlobSum, 2>& sum = sums != nullptr ? *sums : whole;
  CatchUp(sum[0], counts);
  CatchUp(sum[1], states);
  sqlite3_bind_int64(
      s, 7, RowChecksumOfSums({chunk, firstSample, sampleCount, stateCount}, {sum[0], sum[1]}));
  if (sqlite3_step(s) != SQLITE_DONE) return Fail(sqlite3_errmsg(db));
  return Done{};
}

// States past kMaxStatesPerSample are dropped here, since DecodeRow rejects any chunk whose count
// exceeds it.
void AppendEncodedFrame(std::span<const DeviceState> states, std::vector<std::byte>& counts,
                        std::vector<std::byte>& encoded) {
  const auto n = static_cast<uint16_t>(std::min(states.size(), kMaxStatesPerSample));
  const std::size_t at = counts.size();
  counts.resize(at + 2);
  std::memcpy(counts.data() + at, &n, 2);
  const std::size_t from = encoded.size();
  encoded.resize(from + n * kDeviceStateRecordSize);
  for (uint16_t i = 0; i < n; ++i) {
    EncodeDeviceState(states[i], encoded.data() + from + i * kDeviceStateRecordSize);
  }
}

// Rows must be in ascending chunk order, the same order as the query. Each kept row adds exactly
// its SampleCount frames; with keepStates false the frames are cleared after every row, leaving
// only the warning.
Result<std::string> ReadTakeDevices(sqlite3* db, std::span<const SampleRowRead> rows,
                                    DeviceTrack& track, bool keepStates) {
  std::string warning;
  const auto add = [&warning](const std::string& line) {
    warning += warning.empty() ? line : "; " + line;
  };
  // Damage stays where it is: a devices table that cannot be read leaves
  // the devices out, never the samples.
  const auto withoutDevices = [&](const std::string& why) -> Result<std::string> {
    // Discards any devices read before the failure, leaving only empty frames.
    track = {};
    for (const SampleRowRead& row : rows) {
      if (row.Kept && keepStates) EmptyFrames(track, row.SampleCount);
    }
    add("its devices cannot be read (" + why + ") and are left out");
    return warning;
  };
  std::vector<int64_t> index;
  int64_t damagedDevices = 0;
  if (Result<> read = ReadDevices(db, track, index, damagedDevices); !read.Ok) {
    // Running out of memory is a failure of this read, not damage to the take.
    if (sqlite3_errcode(db) == SQLITE_NOMEM || read.Error == "out of memory")
      return FailureOf(read);
    return withoutDevices(read.Error);
  }
  Statement statement = Prepare(db,
                                "SELECT chunk, first_sample, sample_count, state_count, counts, "
                                "states, checksum FROM device_samples ORDER BY chunk");
  if (!statement) return withoutDevices(sqlite3_errmsg(db));
  int64_t damagedSamples = 0;
  int64_t unknown = 0;
  // Walks both sequences together: stored chunks below the current row are skipped, and a row with
  // no stored chunk gets empty frames.
  bool more = sqlite3_step(statement.get()) == SQLITE_ROW;
  for (const SampleRowRead& row : rows) {
    sqlite3_stmt* s = statement.get();
    while (more && sqlite3_column_int64(s, 0) < row.Chunk) {
      more = sqlite3_step(s) == SQLITE_ROW;
    }
    bool decoded = false;
    if (more && sqlite3_column_int64(s, 0) == row.Chunk) {
      const int64_t first = sqlite3_column_int64(s, 1);
      const int64_t sampleCount = sqlite3_column_int64(s, 2);
      const int64_t stateCount = sqlite3_column_int64(s, 3);
      const std::span<const std::byte> counts = Column(s, 4);
      const std::span<const std::byte> states = Column(s, 5);
      if (sqlite3_errcode(db) == SQLITE_NOMEM) return Fail("out of memory");
      const bool intact =
          sqlite3_column_int64(s, 6) ==
          int64_t{RowChecksum({row.Chunk, first, sampleCount, stateCount}, {counts, states})};
      // The stored chunk must also start and end where the caller's sample row does.
      if (row.Kept && intact && first == row.FirstSample && sampleCount == row.SampleCount) {
        const std::size_t framesBefore = track.Ends.size();
        const std::size_t statesBefore = track.States.size();
        decoded = DecodeRow(counts, states, sampleCount, stateCount, index, track, unknown);
        // Restores the sizes so a rejected row leaves no frames or states behind.
        if (!decoded) {
          track.Ends.resize(framesBefore);
          track.States.resize(statesBefore);
        }
      }
    }
    // Only kept rows add frames, so a row not kept leaves no trace in the track.
    if (row.Kept && !decoded) {
      EmptyFrames(track, row.SampleCount);
      damagedSamples += row.SampleCount;
    }
    if (!keepStates) {
      track.States.clear();
      track.Ends.clear();
    }
  }
  // A read that stopped at damage left the rows after it without devices,
  // counted above.
  const int step = sqlite3_errcode(db);
  // Out of memory during a step is reported as a failure rather than as damaged samples.
  if (step == SQLITE_NOMEM) return Fail("out of memory");
  // Each kind of damage adds one clause, joined by "; " into a single line.
  if (damagedDevices > 0) {
    add(std::to_string(damagedDevices) + " of its devices " + (damagedDevices == 1 ? "is" : "are") +
        " damaged and left out");
  }
  if (damagedSamples > 0) {
    add("the devices of " + std::to_string(damagedSamples) +
        (damagedSamples == 1 ? " sample are" : " samples are") + " damaged and left out");
  }
  if (unknown > 0) {
    add(std::to_string(unknown) + (unknown == 1 ? " device state names" : " device states name") +
        " a device the take does not list and " + (unknown == 1 ? "is" : "are") + " left out");
  }
  return warning;
}

}  // namespace telvane
