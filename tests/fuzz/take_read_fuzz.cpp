// Take files damaged or crafted in arbitrary ways. A valid take of a few
// samples and markers is written once; then each input makes one file from it:
// - by default it overwrites bytes of the take (three input bytes a patch: a
//   16-bit offset into the file and the new byte) and, when its first byte is
//   odd, cuts the file short;
// - an input starting "SQL\n" runs the rest as SQL on the take (schemas,
//   views, triggers, counts: whatever the statements make), and when its
//   last byte is odd the file is then made a sparse 4 GiB;
// - an input starting "LOG\n" patches, as above, the write-ahead log of a
//   take whose recording did not finish.
// The seed take holds extra devices (trackers appearing and disappearing, a
// hand's joints, the gaze) and markers beside its samples.
// The reader either returns the take (as many samples as it says it read,
// one frame of devices per sample, every state naming a device it returned,
// no more markers and no longer names than a take may hold) or
// refuses it with one printable line; it never crashes, reads out of bounds,
// hangs, or creates anything beside the file.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "takes/take_checksum.h"
#include "takes/take_file.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The file's size and its first MiB (all of it, but for a sparse file).
std::string Fingerprint(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const auto size = static_cast<long long>(in.tellg());
  std::string bytes(static_cast<std::size_t>(size > 0 ? std::min(size, 1LL << 20) : 0), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return std::to_string(size) + ":" + bytes;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void RemoveTake(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::remove((path + suffix).c_str());
  }
}

std::vector<char> ValidTake() {
  using namespace telvane;
  TakeInfo info;
  info.ProgramVersion = "fuzz";
  info.CreatedUtc = "2026-01-01T00:00:00Z";
  info.RuntimeLink = "virtual";
  info.RuntimeVersion = "fuzz";
  std::vector<TrackingSample> samples(300);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i].Time = static_cast<float>(i) / 90.0f;
    samples[i].TrackerCount = static_cast<uint32_t>(i % 5);
  }
  info.SampleCount = static_cast<int64_t>(samples.size());
  info.Duration = samples.back().Time;
  info.Markers = {{0.5, "Marker 1"}, {1.25, "line\nbreak \xff"}, {3.0, ""}};
  DeviceTrack devices;
  devices.Devices = {{DeviceKind::Tracker, -1, -1, "Waist", "waist", "/virtual/0"},
                     {DeviceKind::Tracker, -1, -1, "Foot\n\xff", "", "/virtual/1"},
                     {DeviceKind::HandJoint, 0, 1, "left hand wrist", "left hand", ""},
                     {DeviceKind::Gaze, -1, -1, "eye gaze", "gaze", ""}};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::vector<DeviceState> states;
    for (uint32_t d = 0; d < 4; ++d) {
      if (d == 1 && i % 100 < 30) continue;  // comes and goes
      DeviceState state{};
      state.Device = d;
      state.Location.Flags = kDeviceLocated;
      state.Location.Pose.Position.x = static_cast<float>(i);
      states.push_back(state);
    }
    AppendStates(devices, states);
  }
  const std::string path = FuzzOutputPath("take-seed.telvane");
  RemoveTake(path);
  const std::string error = WriteTake(path, info, samples, {}, devices).Error;
  FUZZ_CHECK(error.empty(), "cannot write the seed take: %s", error.c_str());
  std::vector<char> bytes = FileBytes(path);
  RemoveTake(path);
  FUZZ_CHECK(!bytes.empty(), "empty seed take");
  return bytes;
}

// A take whose last commits are still in its write-ahead log: the file and
// the log, copied while the writing connection is open.
struct UnfinishedTake {
  std::vector<char> File;
  std::vector<char> Log;
};

UnfinishedTake Unfinished(const std::vector<char>& seed) {
  const std::string path = FuzzOutputPath("take-log-seed.telvane");
  RemoveTake(path);
  PutBytes(path, seed);
  sqlite3* db = nullptr;
  FUZZ_CHECK(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "cannot open the log seed");
  FUZZ_CHECK(sqlite3_exec(db,
                          "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                          "UPDATE metadata SET value = 'fuzz-log' WHERE key = 'program_version';",
                          nullptr, nullptr, nullptr) == SQLITE_OK,
             "cannot write the log seed: %s", sqlite3_errmsg(db));
  FUZZ_CHECK(telvane::UpdateMetadataChecksum(db).Error.empty(), "cannot write the log seed");
  UnfinishedTake take{FileBytes(path), FileBytes(path + "-wal")};
  sqlite3_close(db);
  RemoveTake(path);
  FUZZ_CHECK(!take.Log.empty(), "the log seed has no log");
  return take;
}

void Patch(std::vector<char>& bytes, const uint8_t* data, std::size_t size) {
  if (bytes.empty()) return;
  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    const std::size_t offset =
        (static_cast<std::size_t>(data[i]) << 8 | data[i + 1]) % bytes.size();
    bytes[offset] = static_cast<char>(data[i + 2]);
  }
}

int StopCrafting(void*) { return 1; }

// Runs sql on the take at path with a plain connection, bounded in work and
// size (the crafting itself must not hang).
void Craft(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_progress_handler(db, 1000000, StopCrafting, nullptr);
    sqlite3_exec(db, "PRAGMA max_page_count = 2048;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
  // Only the file is read: a log the crafting left goes.
  std::remove((path + "-wal").c_str());
  std::remove((path + "-shm").c_str());
  std::remove((path + "-journal").c_str());
}

bool Printable(const std::string& line) {
  for (const char c : line) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

bool StartsWith(const uint8_t* data, std::size_t size, const char* prefix) {
  const std::size_t length = std::strlen(prefix);
  return size >= length && std::memcmp(data, prefix, length) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace telvane;
  static const std::vector<char> seed = ValidTake();
  static const UnfinishedTake unfinished = Unfinished(seed);
  const std::string path = FuzzOutputPath("take-fuzz.telvane");
  RemoveTake(path);
  bool withLog = false;
  if (StartsWith(data, size, "SQL\n")) {
    PutBytes(path, seed);
    Craft(path, std::string(reinterpret_cast<const char*>(data) + 4, size - 4));
    if ((data[size - 1] & 1) != 0) {
      FUZZ_CHECK(truncate(path.c_str(), off_t{4} << 30) == 0, "cannot make the take sparse");
    }
  } else if (StartsWith(data, size, "LOG\n")) {
    std::vector<char> log = unfinished.Log;
    Patch(log, data + 4, size - 4);
    PutBytes(path, unfinished.File);
    PutBytes(path + "-wal", log);
    withLog = true;
  } else {
    std::vector<char> bytes = seed;
    Patch(bytes, data, size);
    if (size > 0 && (data[0] & 1) != 0 && size >= 2) {
      bytes.resize(static_cast<std::size_t>(data[size - 1]) * bytes.size() / 256);
    }
    PutBytes(path, bytes);
  }
  const std::string before = Fingerprint(path);

  Take take;
  const Result<TakeRead> result = ReadTake(path, take);
  const bool created =
      Exists(path + "-shm") || Exists(path + "-journal") || (!withLog && Exists(path + "-wal"));
  const bool changed = Fingerprint(path) != before;
  RemoveTake(path);
  FUZZ_CHECK(!created, "the reader created a file beside the take");
  FUZZ_CHECK(!changed, "the reader changed the take");
  if (result.Ok) {
    FUZZ_CHECK(take.Samples.size() == static_cast<std::size_t>(take.Info.SampleCount),
               "%zu samples read, the metadata says %lld", take.Samples.size(),
               static_cast<long long>(take.Info.SampleCount));
    FUZZ_CHECK(take.Info.Markers.size() <= kMaxTakeMarkers, "%zu markers read",
               take.Info.Markers.size());
    for (const TakeMarker& marker : take.Info.Markers) {
      FUZZ_CHECK(marker.Name.size() <= kMaxMarkerNameBytes && std::isfinite(marker.Time),
                 "a marker of %zu name bytes at %g read", marker.Name.size(), marker.Time);
    }
    FUZZ_CHECK(Printable(result.Value.Warning), "warning of more than one printable line: %s",
               result.Value.Warning.c_str());
    FUZZ_CHECK(FrameCount(take.Devices) == take.Samples.size(),
               "%zu frames of devices for %zu samples", FrameCount(take.Devices),
               take.Samples.size());
    for (const DeviceState& state : take.Devices.States) {
      FUZZ_CHECK(state.Device < take.Devices.Devices.size(), "a state of device %u of %zu",
                 state.Device, take.Devices.Devices.size());
    }
    return 0;
  }
  FUZZ_CHECK(!result.Error.empty(), "refused without an error");
  FUZZ_CHECK(Printable(result.Error), "error of more than one printable line: %s",
             result.Error.c_str());
  return 0;
}
