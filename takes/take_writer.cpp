#include "takes/take_writer.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "takes/record_codec.h"
#include "takes/take_devices.h"

namespace telvane {

// A sample handed to the writer with its timing.
struct TimedSample {
  TrackingSample Sample;
  SampleTiming Timing;
  uint32_t StateCount;  // its device states, in order in the batch's States
};

// Samples handed over together, with their device states and the devices
// met for the first time.
struct SampleBatch {
  std::vector<TimedSample> Samples;
  std::vector<DeviceState> States;
  std::vector<DeviceEntry> Devices;

  void Take(SampleBatch& from) {
    Samples.insert(Samples.end(), from.Samples.begin(), from.Samples.end());
    States.insert(States.end(), from.States.begin(), from.States.end());
    Devices.insert(Devices.end(), from.Devices.begin(), from.Devices.end());
    from.Samples.clear();
    from.States.clear();
    from.Devices.clear();
  }
  void Clear() {
    Samples.clear();
    States.clear();
    Devices.clear();
  }
};

struct TakeWriter {
  TakeDestination Destination;
  TakeInfo Info;
  std::chrono::system_clock::time_point Start;

  mutable std::mutex Lock;
  std::condition_variable Wake;
  SampleBatch Pending;            // handed over, not yet written
  std::size_t DevicesHanded = 0;  // devices of the recording handed over so far
  std::optional<std::vector<TakeMarker>> PendingMarkers;  // set: to be written
  bool Finishing = false;
  TakeWriterStatus Status;

  std::atomic<bool> Done{false};
  std::thread Thread;

  // Owned by the thread.
  sqlite3* Db = nullptr;
  std::vector<std::byte> Chunk;        // encoded records of the row being filled
  std::vector<std::byte> ChunkTiming;  // and their encoded timing
  std::vector<std::byte> ChunkCounts;  // their device states' counts
  std::vector<std::byte> ChunkStates;  // and the encoded states
  std::array<BlobSum, 2> ChunkSums{};  // of Chunk and ChunkTiming so far
  std::array<BlobSum, 2> StateSums{};  // of ChunkCounts and ChunkStates so far
  uint32_t DevicesWritten = 0;
  int64_t ChunkIndex = 0;
  int64_t ChunkFirst = 0;
  int64_t Written = 0;
};

namespace {

constexpr int kMaxNameAttempts = 1000;

Failure SystemError(const std::string& what, const std::string& path) {
  return Fail(what + " " + path + ": " + std::strerror(errno));
}

// mkdir -p
Result<> MakeFolders(const std::string& folder) {
  std::string partial;
  std::size_t from = 0;
  while (from <= folder.size()) {
    std::size_t slash = folder.find('/', from);
    if (slash == std::string::npos) slash = folder.size();
    partial = folder.substr(0, slash);
    from = slash + 1;
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
      return SystemError("cannot create the folder", partial);
    }
  }
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) return SystemError("cannot use the folder", folder);
  if (!S_ISDIR(status.st_mode)) return Fail(folder + " is not a folder");
  return Done{};
}

// Creates the take's file (never replacing one) and gives its path.
Result<std::string> CreateTakeFile(const TakeWriter& writer) {
  const auto create = [](const std::string& candidate) {
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  };
  if (!writer.Destination.Path.empty()) {
    const std::string& path = writer.Destination.Path;
    if (create(path)) return path;
    struct stat named {};
    if (errno == EEXIST && ::stat(path.c_str(), &named) == 0 && S_ISDIR(named.st_mode)) {
      return Fail("cannot create " + path + ": it is a directory");
    }
    return SystemError("cannot create", path);
  }
  const std::string& folder = writer.Destination.Folder;
  if (Result<> made = MakeFolders(folder); !made.Ok) return FailureOf(made);
  const std::string stem = folder + "/" + TakeFileStem(writer.Start);
  for (int n = 1; n <= kMaxNameAttempts; ++n) {
    std::string path = stem;
    if (n > 1) {
      path += '-';
      path += std::to_string(n);
    }
    path += kTakeExtension;
    if (create(path)) return path;
    if (errno != EEXIST) return SystemError("cannot create", path);
  }
  return Fail("cannot create a new file in " + folder + ": too many takes started in one second");
}

// The bytes the take's file and its log hold.
int64_t BytesOnDisk(const std::string& path) {
  int64_t bytes = 0;
  for (const std::string& file : {path, path + "-wal"}) {
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0) bytes += static_cast<int64_t>(status.st_size);
  }
  return bytes;
}

void NoteBytes(TakeWriter& writer) {
  std::string path;
  {
    std::lock_guard lock(writer.Lock);
    path = writer.Status.Path;
  }
  const int64_t bytes = BytesOnDisk(path);
  std::lock_guard lock(writer.Lock);
  writer.Status.Bytes = bytes;
  writer.Status.Samples = writer.Written;
}

void SetStatus(TakeWriter& writer, TakeWriterState state, const std::string& reason) {
  std::lock_guard lock(writer.Lock);
  writer.Status.State = state;
  writer.Status.Reason = reason;
}

Result<> StartTakeFile(TakeWriter& writer) {
  const Result<std::string> created = CreateTakeFile(writer);
  if (!created.Ok) return FailureOf(created);
  const std::string& path = created.Value;
  {
    std::lock_guard lock(writer.Lock);
    writer.Status.Path = path;
  }
  const int opened = sqlite3_open_v2(path.c_str(), &writer.Db, SQLITE_OPEN_READWRITE, nullptr);
  if (opened != SQLITE_OK) {
    return Fail(writer.Db != nullptr ? sqlite3_errmsg(writer.Db) : "out of memory");
  }
  sqlite3_extended_result_codes(writer.Db, 1);
  // Another program holding the file (a backup, a reader) is waited for.
  sqlite3_busy_timeout(writer.Db, static_cast<int>(kTakeBusyTimeout.count()));
  return CreateTakeSchema(writer.Db, writer.Info);
}

// Whether the last failure was another connection holding the file.
bool Locked(sqlite3* db) {
  const int code = sqlite3_errcode(db) & 0xff;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// The row being filled, as it was before a batch that may be rolled back.
struct ChunkState {
  std::vector<std::byte> Chunk;
  std::vector<std::byte> ChunkTiming;
  std::vector<std::byte> ChunkCounts;
  std::vector<std::byte> ChunkStates;
  std::array<BlobSum, 2> ChunkSums{};
  std::array<BlobSum, 2> StateSums{};
  uint32_t DevicesWritten = 0;
  int64_t ChunkIndex = 0;
  int64_t ChunkFirst = 0;
  int64_t Written = 0;
};

ChunkState SaveChunkState(const TakeWriter& writer) {
  return {writer.Chunk,      writer.ChunkTiming, writer.ChunkCounts,    writer.ChunkStates,
          writer.ChunkSums,  writer.StateSums,   writer.DevicesWritten, writer.ChunkIndex,
          writer.ChunkFirst, writer.Written};
}

void RestoreChunkState(TakeWriter& writer, ChunkState& state) {
  writer.Chunk.swap(state.Chunk);
  writer.ChunkTiming.swap(state.ChunkTiming);
  writer.ChunkCounts.swap(state.ChunkCounts);
  writer.ChunkStates.swap(state.ChunkStates);
  writer.ChunkSums = state.ChunkSums;
  writer.StateSums = state.StateSums;
  writer.DevicesWritten = state.DevicesWritten;
  writer.ChunkIndex = state.ChunkIndex;
  writer.ChunkFirst = state.ChunkFirst;
  writer.Written = state.Written;
}

// Writes the batch into the current row (and the rows it fills) and commits.
// When it fails, nothing of the batch is kept (locked says whether another
// connection held the file), so that it can be written again.
// Markers, when set, replace the stored ones in the same transaction.
Result<> WriteBatch(TakeWriter& writer, const SampleBatch& batch,
                    const std::optional<std::vector<TakeMarker>>& markers, bool& locked) {
  locked = false;
  if (batch.Samples.empty() && batch.Devices.empty() && !markers) return Done{};
  ChunkState before = SaveChunkState(writer);
  const std::size_t recordSize = SampleRecordSize();
  Result<> done = ExecuteSql(writer.Db, "BEGIN;");
  for (std::size_t i = 0; done.Ok && i < batch.Devices.size(); ++i) {
    done = WriteDeviceRow(writer.Db, writer.DevicesWritten, batch.Devices[i]);
    ++writer.DevicesWritten;
  }
  std::size_t stateAt = 0;
  for (const auto& [sample, timing, stateCount] : batch.Samples) {
    if (!done.Ok) break;
    const std::size_t states = std::min<std::size_t>(stateCount, batch.States.size() - stateAt);
    AppendEncodedFrame(std::span(batch.States).subspan(stateAt, states), writer.ChunkCounts,
                       writer.ChunkStates);
    stateAt += states;
    const std::size_t at = writer.Chunk.size();
    writer.Chunk.resize(at + recordSize);
    EncodeSample(sample, writer.Chunk.data() + at);
    const std::size_t timingAt = writer.ChunkTiming.size();
    writer.ChunkTiming.resize(timingAt + kTimingRecordSize);
    EncodeTiming(timing, writer.ChunkTiming.data() + timingAt);
    ++writer.Written;
    if (writer.Chunk.size() == recordSize * static_cast<std::size_t>(kSamplesPerChunk)) {
      done = WriteTakeChunk(writer.Db, writer.ChunkIndex, writer.ChunkFirst, writer.Chunk,
                            writer.ChunkTiming, writer.Written, static_cast<double>(sample.Time),
                            &writer.ChunkSums);
      if (done.Ok) {
        done = WriteDeviceChunk(writer.Db, writer.ChunkIndex, writer.ChunkFirst, writer.ChunkCounts,
                                writer.ChunkStates, &writer.StateSums);
      }
      writer.Chunk.clear();
      writer.ChunkTiming.clear();
      writer.ChunkCounts.clear();
      writer.ChunkStates.clear();
      writer.ChunkSums = {};
      writer.StateSums = {};
      ++writer.ChunkIndex;
      writer.ChunkFirst = writer.Written;
    }
  }
  if (done.Ok && !batch.Samples.empty() && !writer.Chunk.empty()) {
    done = WriteTakeChunk(writer.Db, writer.ChunkIndex, writer.ChunkFirst, writer.Chunk,
                          writer.ChunkTiming, writer.Written,
                          static_cast<double>(batch.Samples.back().Sample.Time), &writer.ChunkSums);
    if (done.Ok) {
      done = WriteDeviceChunk(writer.Db, writer.ChunkIndex, writer.ChunkFirst, writer.ChunkCounts,
                              writer.ChunkStates, &writer.StateSums);
    }
  }
  if (done.Ok && markers) done = WriteTakeMarkers(writer.Db, *markers);
  if (done.Ok) done = ExecuteSql(writer.Db, "COMMIT;");
  if (!done.Ok) {
    locked = Locked(writer.Db);
    (void)ExecuteSql(writer.Db, "ROLLBACK;");
    RestoreChunkState(writer, before);
  }
  return done;
}

void CloseTake(TakeWriter& writer) {
  sqlite3_close_v2(writer.Db);
  writer.Db = nullptr;
}

// Writing failed: the take is closed, and when nothing of it was committed
// its file (created by the writer) and whatever SQLite made beside it are
// removed, so that a new try may use the name. A take that holds samples
// stays as it is: a reader recovers them from its log.
void GiveUp(TakeWriter& writer, const std::string& reason) {
  CloseTake(writer);
  std::string path;
  {
    std::lock_guard lock(writer.Lock);
    writer.Status.State = TakeWriterState::NotKept;
    writer.Status.Reason = reason;
    if (writer.Status.Samples == 0) path = writer.Status.Path;
  }
  if (path.empty()) return;
  for (const char* suffix : {"-wal", "-shm", "-journal", ""}) ::unlink((path + suffix).c_str());
}

std::string GaveUpLine(const std::string& error) {
  return "the take file stayed locked by another program for " +
         std::to_string(kTakeLockPatience.count()) + " s (" + error + ")";
}

void RunWriter(TakeWriter& writer) {
  bool kept = true;
  if (Result<> started = StartTakeFile(writer); !started.Ok) {
    kept = false;
    GiveUp(writer, started.Error);
  }
  // Samples not yet in the file: while another program holds the file they
  // gather here and go in together once it is free again.
  SampleBatch batch;
  SampleBatch handed;
  std::optional<std::vector<TakeMarker>> markers;  // not yet in the file
  batch.Samples.reserve(256);
  handed.Samples.reserve(256);
  bool waiting = false;  // for another program that holds the file
  std::chrono::steady_clock::time_point lockedSince{};
  for (;;) {
    bool finishing = false;
    {
      std::unique_lock lock(writer.Lock);
      // The first samples go in as soon as they are there (creating the
      // file may have taken a while): a take holds something from its first
      // moments on.
      const bool first = kept && !waiting && writer.Written == 0 && !writer.Pending.Samples.empty();
      if (!first) {
        writer.Wake.wait_for(lock, kTakeCommitInterval, [&] { return writer.Finishing; });
      }
      std::swap(handed, writer.Pending);
      if (writer.PendingMarkers) markers = std::exchange(writer.PendingMarkers, std::nullopt);
      finishing = writer.Finishing;
    }
    batch.Take(handed);
    if (!kept) {
      batch.Clear();
      markers.reset();
      if (finishing) break;
      continue;
    }
    bool locked = false;
    const Result<> written = WriteBatch(writer, batch, markers, locked);
    const auto now = std::chrono::steady_clock::now();
    if (written.Ok) {
      if (!batch.Samples.empty()) NoteBytes(writer);
      batch.Clear();
      markers.reset();
      waiting = false;
    } else if (locked && (!waiting || now - lockedSince < kTakeLockPatience)) {
      if (!waiting) lockedSince = now;
      waiting = true;
      continue;  // tried again at the next commit, also when finishing
    } else {
      kept = false;
      GiveUp(writer, locked ? GaveUpLine(written.Error) : written.Error);
      batch.Clear();
      markers.reset();
    }
    if (finishing) break;
  }
  if (kept) {
    // Hand back the pages of rows rewritten while they filled, and make the
    // take one file again.
    const auto start = std::chrono::steady_clock::now();
    Result<> finished = FinishTakeFile(writer.Db);
    while (!finished.Ok && Locked(writer.Db) &&
           std::chrono::steady_clock::now() - start < kTakeLockPatience) {
      finished = FinishTakeFile(writer.Db);
    }
    const bool locked = !finished.Ok && Locked(writer.Db);
    if (finished.Ok) {
      CloseTake(writer);
      NoteBytes(writer);
      SetStatus(writer, TakeWriterState::Saved, {});
    } else {
      GiveUp(writer, locked ? GaveUpLine(finished.Error) : finished.Error);
    }
  }
  writer.Done = true;
}

}  // namespace

void TakeWriterDeleter::operator()(TakeWriter* writer) const {
  FinishTake(*writer);
  WaitForTake(*writer);
  delete writer;
}

TakeWriterHandle StartTakeWriter(const TakeDestination& destination, const TakeInfo& info,
                                 std::chrono::system_clock::time_point start) {
  TakeWriterHandle writer(new TakeWriter);
  writer->Destination = destination;
  writer->Info = info;
  writer->Info.SampleCount = 0;
  writer->Info.Duration = 0.0;
  if (writer->Info.CreatedUtc.empty()) {
    writer->Info.CreatedUtc = UtcTimeText(std::chrono::system_clock::to_time_t(start));
  }
  writer->Start = start;
  writer->Pending.Samples.reserve(256);
  writer->Chunk.reserve(SampleRecordSize() * static_cast<std::size_t>(kSamplesPerChunk));
  writer->ChunkTiming.reserve(kTimingRecordSize * static_cast<std::size_t>(kSamplesPerChunk));
  writer->Thread = std::thread([w = writer.get()] { RunWriter(*w); });
  return writer;
}

void AppendToTake(TakeWriter& writer, const TrackingSample& sample, const SampleTiming& timing) {
  std::lock_guard lock(writer.Lock);
  if (writer.Finishing) return;
  writer.Pending.Samples.push_back({sample, timing, 0});
}

void AppendToTake(TakeWriter& writer, const TrackingSample& sample, const SampleTiming& timing,
                  const DeviceTrack& devices, std::size_t frame) {
  const std::span<const DeviceState> states = FrameStates(devices, frame);
  std::lock_guard lock(writer.Lock);
  if (writer.Finishing) return;
  for (; writer.DevicesHanded < devices.Devices.size(); ++writer.DevicesHanded) {
    writer.Pending.Devices.push_back(devices.Devices[writer.DevicesHanded]);
  }
  writer.Pending.Samples.push_back({sample, timing, static_cast<uint32_t>(states.size())});
  writer.Pending.States.insert(writer.Pending.States.end(), states.begin(), states.end());
}

void SetTakeMarkers(TakeWriter& writer, std::vector<TakeMarker> markers) {
  {
    std::lock_guard lock(writer.Lock);
    if (writer.Finishing) return;
    writer.PendingMarkers = std::move(markers);
  }
}

void FinishTake(TakeWriter& writer) {
  {
    std::lock_guard lock(writer.Lock);
    writer.Finishing = true;
  }
  writer.Wake.notify_one();
}

bool TakeWriterDone(const TakeWriter& writer) { return writer.Done; }

void WaitForTake(TakeWriter& writer) {
  if (writer.Thread.joinable()) writer.Thread.join();
}

TakeWriterStatus TakeStatus(const TakeWriter& writer) {
  std::lock_guard lock(writer.Lock);
  return writer.Status;
}

std::string TakeFileStem(std::chrono::system_clock::time_point start) {
  const std::time_t time = std::chrono::system_clock::to_time_t(start);
  std::tm utc{};
  char text[32] = "take";
  if (gmtime_r(&time, &utc) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%SZ", &utc);
  }
  return text;
}

std::string RecordingsFolder(const char* override, const char* xdgDataHome, const char* home) {
  if (override != nullptr && override[0] != '\0') return override;
  std::string base;
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
    base = xdgDataHome;
  } else {
    base = std::string(home != nullptr ? home : "") + "/.local/share";
  }
  return base + "/telvane/recordings";
}

}  // namespace telvane
