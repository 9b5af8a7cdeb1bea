#include "takes/take_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "takes/record_codec.h"
#include "takes/take_checksum.h"
#include "takes/take_database.h"
#include "takes/take_devices.h"

namespace telvane {

namespace {

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct DatabaseDeleter {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseDeleter>;

Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return nullptr;
  return Statement(statement);
}

Result<> SetMetadata(sqlite3* db, const char* key, auto bindValue) {
  Statement statement = Prepare(db, "INSERT OR REPLACE INTO metadata(key, value) VALUES (?1, ?2)");
  if (!statement) return Fail(sqlite3_errmsg(db));
  sqlite3_bind_text(statement.get(), 1, key, -1, SQLITE_STATIC);
  bindValue(statement.get(), 2);
  if (sqlite3_step(statement.get()) != SQLITE_DONE) return Fail(sqlite3_errmsg(db));
  return Done{};
}

auto Text(const std::string& text) {
  return [&text](sqlite3_stmt* s, int i) {
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  };
}
auto Integer(int64_t value) {
  return [value](sqlite3_stmt* s, int i) { sqlite3_bind_int64(s, i, value); };
}
auto OptionalReal(const std::optional<double>& value) {
  return [value](sqlite3_stmt* s, int i) {
    if (value && !std::isnan(*value)) {
      sqlite3_bind_double(s, i, *value);
    } else {
      sqlite3_bind_null(s, i);
    }
  };
}
auto Duration(double value) {
  // SQLite stores a NaN as NULL; the duration is only informative (the
  // samples hold the exact times), so a value that is not a number is NULL.
  return [value](sqlite3_stmt* s, int i) {
    if (std::isnan(value)) {
      sqlite3_bind_null(s, i);
    } else {
      sqlite3_bind_double(s, i, value);
    }
  };
}

// The message kinds of a failed read, each one printable line.
Failure CannotOpen(const std::string& path, const std::string& why) {
  return Fail("Cannot open " + Printable(path) + ": " + why);
}
Failure Damaged(const std::string& path, const std::string& why) {
  return Fail(Printable(path) + " is a damaged recording (" + why + ")");
}

// Classifies a SQLite failure while reading.
Failure ReadFailure(const std::string& path, sqlite3* db) {
  const int code = sqlite3_errcode(db) & 0xff;
  if (code == SQLITE_NOMEM) return CannotOpen(path, "out of memory");
  if (code == SQLITE_INTERRUPT) return Damaged(path, "it asks for more work than a take needs");
  if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_TOOBIG)
    return Damaged(path, Printable(sqlite3_errmsg(db)));
  return CannotOpen(path, Printable(sqlite3_errmsg(db)));
}

struct Metadata {
  std::map<std::string, sqlite3_value*, std::less<>> Values;
  ~Metadata() {
    for (auto& [key, value] : Values) sqlite3_value_free(value);
  }
  const sqlite3_value* Find(const char* key, int type) const {
    const auto it = Values.find(key);
    if (it == Values.end() || sqlite3_value_type(it->second) != type) return nullptr;
    return it->second;
  }
};

std::string TextOf(const sqlite3_value* value) {
  auto* v = const_cast<sqlite3_value*>(value);
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return std::string(text, static_cast<std::size_t>(sqlite3_value_bytes(v)));
}

}  // namespace

Result<> FinishTakeFile(sqlite3* db) {
  // The log's commits go into the file, and the file leaves write-ahead-log
  // mode: a finished take is one file that reads from read-only media.
  // Everything is on the disk when this returns, the names in the take's
  // folder included (synchronous = EXTRA syncs the folder once the journal
  // of the last step is gone).
  return ExecuteSql(db,
                    "PRAGMA synchronous = EXTRA; PRAGMA incremental_vacuum; "
                    "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE;");
}

Result<> ExecuteSql(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return Done{};
  std::string text = error != nullptr ? error : sqlite3_errmsg(db);
  sqlite3_free(error);
  return Fail(std::move(text));
}

std::string UtcTimeText(int64_t unixSeconds) {
  const std::time_t time = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  char text[32] = "";
  if (gmtime_r(&time, &utc) != nullptr)
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

Result<> CreateTakeSchema(sqlite3* db, const TakeInfo& info) {
  // Both must be chosen before the first table. Each row of samples spans
  // about 180 KiB: in pages of 64 KiB it is read with a few system calls
  // rather than dozens, which makes reading a long take several times
  // faster. auto_vacuum lets the writer hand back the pages of rewritten
  // rows when the take ends.
  // The empty take is written without waiting for the disk: a kill loses
  // nothing the system holds, and the first copy of the log into the file
  // syncs it all.
  Result<> done = ExecuteSql(
      db, "PRAGMA synchronous = OFF; PRAGMA page_size = 65536; PRAGMA auto_vacuum = INCREMENTAL;");
  if (!done.Ok) return done;
  const std::string header = "PRAGMA application_id = " + std::to_string(kTakeApplicationId) +
                             "; PRAGMA user_version = " + std::to_string(kTakeFormatVersion) + ";";
  done = ExecuteSql(db, header.c_str());
  if (!done.Ok) return done;
  const std::string tables = std::string("BEGIN;") + kMetadataTableSql + ";" + kSamplesTableSql +
                             ";" + kMarkersTableSql + ";" + kDevicesTableSql + ";" +
                             kDeviceSamplesTableSql + ";";
  done = ExecuteSql(db, tables.c_str());
  if (!done.Ok) return done;

  std::vector<std::byte> hmd(HmdDescRecordSize());
  EncodeHmdDesc(info.HmdDesc, hmd.data());
  const auto hmdBlob = [&hmd](sqlite3_stmt* s, int i) {
    sqlite3_bind_blob(s, i, hmd.data(), static_cast<int>(hmd.size()), SQLITE_TRANSIENT);
  };
  for (const Result<>& set :
       {SetMetadata(db, "format_version", Integer(info.FormatVersion)),
        SetMetadata(db, "program_version", Text(info.ProgramVersion)),
        SetMetadata(db, "created_utc", Text(info.CreatedUtc)),
        SetMetadata(db, "runtime_link", Text(info.RuntimeLink)),
        SetMetadata(db, "runtime_version", Text(info.RuntimeVersion)),
        SetMetadata(db, "headset", hmdBlob),
        SetMetadata(db, "sample_record_size", Integer(static_cast<int64_t>(SampleRecordSize()))),
        SetMetadata(db, "samples_per_chunk", Integer(kSamplesPerChunk)),
        SetMetadata(db, "sample_count", Integer(info.SampleCount)),
        SetMetadata(db, "duration", Duration(info.Duration)),
        SetMetadata(db, "capture_rate", OptionalReal(info.CaptureRate)),
        SetMetadata(db, "clock_origin", OptionalReal(info.ClockOrigin)),
        WriteTakeMarkers(db, info.Markers), UpdateMetadataChecksum(db)}) {
    if (!set.Ok) {
      (void)ExecuteSql(db, "ROLLBACK;");
      return set;
    }
  }
  done = ExecuteSql(db, "COMMIT;");
  if (!done.Ok) return done;
  // The file itself holds the whole empty take before the samples go to the
  // write-ahead log: a take whose log is lost still opens.
  return ExecuteSql(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
}

Result<> WriteTakeChunk(sqlite3* db, int64_t chunk, int64_t firstSample,
                        const std::vector<std::byte>& records, const std::vector<std::byte>& timing,
                        int64_t sampleCount, double duration, std::array<BlobSum, 2>* sums) {
  Statement statement = Prepare(db,
                                "INSERT OR REPLACE INTO samples(chunk, first_sample, sample_count, "
                                "records, checksum, timing) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!statement) return Fail(sqlite3_errmsg(db));
  const auto rowSamples = static_cast<int64_t>(records.size() / SampleRecordSize());
  sqlite3_bind_int64(statement.get(), 1, chunk);
  sqlite3_bind_int64(statement.get(), 2, firstSample);
  sqlite3_bind_int64(statement.get(), 3, rowSamples);
  sqlite3_bind_blob64(statement.get(), 4, records.data(), records.size(), SQLITE_STATIC);
  std::array<BlobSum, 2> whole{};  // without running sums: the row summed from its start
  std::array<BlobSum, 2>& sum = sums != nullptr ? *sums : whole;
  CatchUp(sum[0], records);
  CatchUp(sum[1], timing);
  sqlite3_bind_int64(statement.get(), 5,
                     RowChecksumOfSums({chunk, firstSample, rowSamples}, {sum[0], sum[1]}));
  // Never NULL, also when empty.
  sqlite3_bind_blob64(statement.get(), 6,
                      timing.empty() ? "" : static_cast<const void*>(timing.data()), timing.size(),
                      SQLITE_STATIC);
  if (sqlite3_step(statement.get()) != SQLITE_DONE) return Fail(sqlite3_errmsg(db));
  Result<> done = SetMetadata(db, "sample_count", Integer(sampleCount));
  if (done.Ok) done = SetMetadata(db, "duration", Duration(duration));
  return done;
}

Result<> WriteTake(const std::string& path, const TakeInfo& info,
                   const std::vector<TrackingSample>& samples,
                   const std::vector<SampleTiming>& timing, const DeviceTrack& devices) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(std::strerror(errno));
  ::close(fd);
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  Database db(raw);
  if (opened != SQLITE_OK) return Fail(raw != nullptr ? sqlite3_errmsg(raw) : "out of memory");
  TakeInfo header = info;
  header.SampleCount = 0;
  Result<> done = CreateTakeSchema(db.get(), header);
  if (!done.Ok) return done;
  done = ExecuteSql(db.get(), "BEGIN;");
  const std::size_t recordSize = SampleRecordSize();
  std::vector<std::byte> records;
  std::vector<std::byte> timingRecords;
  std::vector<std::byte> counts;
  std::vector<std::byte> states;
  for (uint32_t d = 0; done.Ok && d < devices.Devices.size(); ++d) {
    done = WriteDeviceRow(db.get(), d, devices.Devices[d]);
  }
  for (std::size_t first = 0; done.Ok && first < samples.size();
       first += static_cast<std::size_t>(kSamplesPerChunk)) {
    const std::size_t count =
        std::min(samples.size() - first, static_cast<std::size_t>(kSamplesPerChunk));
    records.resize(count * recordSize);
    timingRecords.assign(count * kTimingRecordSize, std::byte{0});
    counts.clear();
    states.clear();
    for (std::size_t i = 0; i < count; ++i) {
      AppendEncodedFrame(FrameStates(devices, first + i), counts, states);
      EncodeSample(samples[first + i], records.data() + i * recordSize);
      if (first + i < timing.size())
        EncodeTiming(timing[first + i], timingRecords.data() + i * kTimingRecordSize);
    }
    done = WriteTakeChunk(db.get(), static_cast<int64_t>(first) / kSamplesPerChunk,
                          static_cast<int64_t>(first), records, timingRecords,
                          static_cast<int64_t>(first + count),
                          static_cast<double>(samples[first + count - 1].Time));
    if (done.Ok) {
      done = WriteDeviceChunk(db.get(), static_cast<int64_t>(first) / kSamplesPerChunk,
                              static_cast<int64_t>(first), counts, states);
    }
  }
  if (done.Ok) done = ExecuteSql(db.get(), "COMMIT;");
  if (done.Ok) done = FinishTakeFile(db.get());
  return done;
}

Result<TakeRead> ReadTake(const std::string& path, Take& take) {
  TakeInfo info;
  std::vector<TrackingSample> samples;
  std::vector<SampleTiming> timing;
  DeviceTrack devices;
  Result<TakeRead> read = ReadTakeInto(
      path, info,
      [&](std::size_t count) {
        samples.resize(count);
        return samples.data();
      },
      &timing, &devices);
  if (!read.Ok) return read;
  samples.resize(static_cast<std::size_t>(info.SampleCount));  // rows left out as damaged
  take.Info = std::move(info);
  take.Samples = std::move(samples);
  take.Timing = std::move(timing);
  take.Devices = std::move(devices);
  return read;
}

namespace {

// Reads the metadata table into metadata; its checksum (format 2 on) must
// agree with the entries.
Result<> ReadMetadata(const std::string& path, const TakeDatabase& take, Metadata& metadata) {
  Statement statement = Prepare(take.Db, "SELECT key, value FROM metadata ORDER BY key");
  if (!statement) return ReadFailure(path, take.Db);
  uint32_t checksum = 0;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
    const auto* key = static_cast<const char*>(sqlite3_column_blob(statement.get(), 0));
    const auto keyBytes = static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 0));
    std::string name(key != nullptr ? key : "", key != nullptr ? keyBytes : 0);
    sqlite3_value* value = sqlite3_value_dup(sqlite3_column_value(statement.get(), 1));
    if (value == nullptr) return CannotOpen(path, "out of memory");
    if (MetadataChecksumCovers(name)) {
      checksum = AddMetadataEntry(checksum, std::as_bytes(std::span(name)), value);
    }
    auto [it, inserted] = metadata.Values.emplace(std::move(name), value);
    if (!inserted) sqlite3_value_free(value);
  }
  if (step != SQLITE_DONE) return ReadFailure(path, take.Db);
  if (take.FormatVersion >= 2) {
    const sqlite3_value* stored = metadata.Find("metadata_checksum", SQLITE_INTEGER);
    if (stored == nullptr ||
        sqlite3_value_int64(const_cast<sqlite3_value*>(stored)) != int64_t{checksum}) {
      return Damaged(path, "its metadata does not match its checksum");
    }
  }
  return Done{};
}

// A run of samples left out because their row failed its checksum.
struct DamagedRun {
  int64_t First = 0;                 // the first sample of the run, as the take numbers them
  int64_t Count = 0;                 // samples left out
  std::size_t KeptBefore;            // samples kept before the run
  std::optional<double> TimeBefore;  // of the last sample kept before it
  std::optional<double> TimeAfter;   // of the first sample kept after it
};

std::string SecondsText(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

// "samples 256 to 511 (from 2.84 s to 5.69 s) are damaged and left out; ..."
std::string DamageLine(const std::vector<DamagedRun>& runs) {
  std::string line;
  constexpr std::size_t kShown = 3;
  for (std::size_t i = 0; i < runs.size() && i < kShown; ++i) {
    const DamagedRun& run = runs[i];
    const std::string from = run.TimeBefore ? SecondsText(*run.TimeBefore) : "the start";
    const std::string to = run.TimeAfter ? SecondsText(*run.TimeAfter) : "the end";
    if (!line.empty()) line += "; ";
    line += "samples " + std::to_string(run.First) + " to " +
            std::to_string(run.First + run.Count - 1) + " (from " + from + " to " + to + ")";
  }
  if (runs.size() > kShown) line += "; and " + std::to_string(runs.size() - kShown) + " more rows";
  return line + " are damaged and left out";
}

std::string LogLine(TakeLogState log, double lastTime, int64_t samples) {
  // No log and no samples: most likely a recording stopped before its first
  // save, when there was no log yet.
  if (samples == 0 && log == TakeLogState::Missing) {
    return "it holds no samples: its recording ended before the first save, or its write-ahead "
           "log is missing";
  }
  const std::string after = "what was recorded after " + SecondsText(lastTime) + " may be lost";
  return std::string("its write-ahead log is ") +
         (log == TakeLogState::Missing ? "missing: " : "damaged: ") + after;
}

// Where the rows' samples go: into one array for the whole take (Allocate),
// or a row at a time to Visit, in order, with their timing (none for a take
// without it). Timing, when given, receives the timing of every sample kept.
// With neither Allocate nor Visit only the description is read (and checked
// against the rows' lengths).
struct SampleSink {
  std::function<TrackingSample*(std::size_t count)> Allocate;
  std::function<void(std::span<const TrackingSample> samples, std::span<const SampleTiming> timing)>
      Visit;
  std::vector<SampleTiming>* Timing = nullptr;
  DeviceTrack* Devices = nullptr;  // receives the extra devices of every sample kept
  // Without Devices: the devices' rows are still read, a row at a time, to
  // say what of them is damaged.
  bool CheckDevices = false;
};

Result<TakeRead> ReadUntrustedTake(const std::string& path, TakeInfo& result,
                                   const SampleSink& sink) {
  TakeDatabase take;
  if (Result<> opened = OpenTakeDatabase(path, take); !opened.Ok) return FailureOf(opened);
  sqlite3* db = take.Db;

  Metadata metadata;
  if (Result<> read = ReadMetadata(path, take, metadata); !read.Ok) return FailureOf(read);

  const sqlite3_value* version = metadata.Find("format_version", SQLITE_INTEGER);
  if (version == nullptr) return Damaged(path, "no format version");
  TakeInfo info;
  info.FormatVersion = sqlite3_value_int64(const_cast<sqlite3_value*>(version));
  if (info.FormatVersion != take.FormatVersion) {
    return Damaged(path, "format version " + std::to_string(info.FormatVersion) +
                             " in a file of version " + std::to_string(take.FormatVersion));
  }

  const sqlite3_value* programVersion = metadata.Find("program_version", SQLITE_TEXT);
  const sqlite3_value* created = metadata.Find("created_utc", SQLITE_TEXT);
  const sqlite3_value* link = metadata.Find("runtime_link", SQLITE_TEXT);
  const sqlite3_value* runtimeVersion = metadata.Find("runtime_version", SQLITE_TEXT);
  const sqlite3_value* headset = metadata.Find("headset", SQLITE_BLOB);
  const sqlite3_value* recordSize = metadata.Find("sample_record_size", SQLITE_INTEGER);
  const sqlite3_value* perChunk = metadata.Find("samples_per_chunk", SQLITE_INTEGER);
  const sqlite3_value* count = metadata.Find("sample_count", SQLITE_INTEGER);
  if (!programVersion || !created || !link || !runtimeVersion || !headset || !recordSize ||
      !perChunk || !count) {
    return Damaged(path, "incomplete metadata");
  }
  auto* headsetValue = const_cast<sqlite3_value*>(headset);
  if (static_cast<std::size_t>(sqlite3_value_bytes(headsetValue)) != HmdDescRecordSize()) {
    return Damaged(path, "headset description of the wrong size");
  }
  const std::size_t sampleBytes = SampleRecordSize();
  if (sqlite3_value_int64(const_cast<sqlite3_value*>(recordSize)) !=
      static_cast<int64_t>(sampleBytes)) {
    return Damaged(path, "sample records of the wrong size");
  }
  const int64_t chunkSize = sqlite3_value_int64(const_cast<sqlite3_value*>(perChunk));
  info.SampleCount = sqlite3_value_int64(const_cast<sqlite3_value*>(count));
  if (chunkSize < 1 || info.SampleCount < 0) return Damaged(path, "impossible sample counts");
  info.ProgramVersion = TextOf(programVersion);
  info.CreatedUtc = TextOf(created);
  info.RuntimeLink = TextOf(link);
  info.RuntimeVersion = TextOf(runtimeVersion);
  DecodeHmdDesc(static_cast<const std::byte*>(sqlite3_value_blob(headsetValue)), info.HmdDesc);
  // Absent (format versions 1 and 2) or NULL: one sample per drawn frame.
  if (const sqlite3_value* rate = metadata.Find("capture_rate", SQLITE_FLOAT))
    info.CaptureRate = sqlite3_value_double(const_cast<sqlite3_value*>(rate));
  if (const sqlite3_value* origin = metadata.Find("clock_origin", SQLITE_FLOAT))
    info.ClockOrigin = sqlite3_value_double(const_cast<sqlite3_value*>(origin));
  if (const sqlite3_value* name = metadata.Find("name", SQLITE_TEXT)) info.Name = TextOf(name);
  if (const sqlite3_value* duration = metadata.Find("duration", SQLITE_FLOAT))
    info.Duration = sqlite3_value_double(const_cast<sqlite3_value*>(duration));

  // A damaged count must not make the reader ask for more memory than the
  // rows really hold: their lengths are read without their bytes.
  Statement statement =
      Prepare(db, "SELECT count(*), coalesce(sum(length(records)), 0) FROM samples");
  if (!statement) return ReadFailure(path, db);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return ReadFailure(path, db);
  const int64_t rowBytes = sqlite3_column_int64(statement.get(), 1);
  statement.reset();
  if (info.SampleCount > rowBytes / static_cast<int64_t>(sampleBytes)) {
    return Damaged(path, "fewer samples than its metadata says");
  }
  if (!sink.Allocate && !sink.Visit) {
    result = std::move(info);
    return TakeRead{};
  }
  TrackingSample* samples =
      sink.Allocate ? sink.Allocate(static_cast<std::size_t>(info.SampleCount)) : nullptr;
  std::vector<TrackingSample> row;  // without Allocate: the row in hand
  std::vector<SampleTiming> rowTiming;
  std::optional<double> lastKeptTime;
  const bool timed = take.FormatVersion >= 3;
  // A take recorded one sample per drawn frame holds zeroed timing records:
  // its rows are checked with them, but no timing is handed on.
  const bool timingKept = timed && info.CaptureRate.has_value();
  std::vector<SampleTiming> timings;
  if (timingKept && sink.Timing != nullptr) {
    timings.resize(static_cast<std::size_t>(info.SampleCount));
  }

  const bool checked = take.FormatVersion >= 2;
  statement = Prepare(db, timed ? "SELECT chunk, first_sample, sample_count, records, checksum, "
                                  "timing FROM samples ORDER BY chunk"
                          : checked ? "SELECT chunk, first_sample, sample_count, records, checksum "
                                      "FROM samples ORDER BY chunk"
                                    : "SELECT chunk, first_sample, sample_count, records "
                                      "FROM samples ORDER BY chunk");
  if (!statement) return ReadFailure(path, db);
  int64_t expectedChunk = 0;
  int64_t total = 0;  // samples of the rows so far, kept or not
  std::size_t kept = 0;
  std::vector<DamagedRun> damaged;
  std::vector<SampleRowRead> rows;  // for the devices beside them
  bool lastWasPartial = false;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
    sqlite3_stmt* s = statement.get();
    const int64_t chunk = sqlite3_column_int64(s, 0);
    const int64_t first = sqlite3_column_int64(s, 1);
    const int64_t n = sqlite3_column_int64(s, 2);
    const void* records = sqlite3_column_blob(s, 3);
    const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(s, 3));
    if (sqlite3_errcode(db) == SQLITE_NOMEM) return CannotOpen(path, "out of memory");
    const auto* in = static_cast<const std::byte*>(records);
    const auto* timingIn =
        timed ? static_cast<const std::byte*>(sqlite3_column_blob(s, 5)) : nullptr;
    const auto timingBytes = timed ? static_cast<std::size_t>(sqlite3_column_bytes(s, 5)) : 0;
    const bool intact =
        !checked ||
        sqlite3_column_int64(s, 4) ==
            int64_t{timed ? ChunkChecksum(chunk, first, n,
                                          {std::span(in, bytes), std::span(timingIn, timingBytes)})
                          : ChunkChecksum(chunk, first, n, {std::span(in, bytes)})};
    if (!intact) {
      // A row that fails its checksum is left out whole. Every row but the
      // last holds a full chunk, whatever its damaged numbers say.
      const int64_t assumed = std::min(chunkSize, info.SampleCount - total);
      if (chunk != expectedChunk || assumed < 1 || lastWasPartial) {
        return Damaged(path, "samples out of order or of the wrong size");
      }
      if (!damaged.empty() && damaged.back().First + damaged.back().Count == total) {
        damaged.back().Count += assumed;
      } else {
        damaged.push_back({total, assumed, kept, lastKeptTime, std::nullopt});
      }
      rows.push_back({chunk, total, assumed, false});
      total += assumed;
      lastWasPartial = assumed < chunkSize;
      ++expectedChunk;
      continue;
    }
    if (chunk != expectedChunk || first != total || n < 1 || n > chunkSize || lastWasPartial ||
        total + n > info.SampleCount || bytes != static_cast<std::size_t>(n) * sampleBytes ||
        (records == nullptr && bytes > 0) ||
        (timed && timingBytes != static_cast<std::size_t>(n) * kTimingRecordSize)) {
      return Damaged(path, "samples out of order or of the wrong size");
    }
    TrackingSample* out = samples != nullptr ? samples + kept : nullptr;
    if (out == nullptr) {
      row.resize(static_cast<std::size_t>(n));
      out = row.data();
    }
    SampleTiming* outTiming = !timings.empty() ? timings.data() + kept : nullptr;
    if (outTiming == nullptr && samples == nullptr && timingKept) {
      rowTiming.resize(static_cast<std::size_t>(n));
      outTiming = rowTiming.data();
    }
    for (int64_t i = 0; i < n; ++i) {
      DecodeSample(in + static_cast<std::size_t>(i) * sampleBytes, out[i]);
      if (outTiming != nullptr) {
        DecodeTiming(timingIn + static_cast<std::size_t>(i) * kTimingRecordSize, outTiming[i]);
      }
    }
    for (DamagedRun& run : damaged) {
      if (!run.TimeAfter) run.TimeAfter = static_cast<double>(out[0].Time);
    }
    lastKeptTime = static_cast<double>(out[n - 1].Time);
    kept += static_cast<std::size_t>(n);
    if (samples == nullptr) {
      const auto timingCount = outTiming != nullptr ? static_cast<std::size_t>(n) : 0;
      sink.Visit(std::span<const TrackingSample>(out, out + n),
                 std::span<const SampleTiming>(outTiming, timingCount));
    }
    rows.push_back({chunk, first, n, true});
    total += n;
    lastWasPartial = n < chunkSize;
    ++expectedChunk;
  }
  if (step != SQLITE_DONE) return ReadFailure(path, db);
  if (total != info.SampleCount) return Damaged(path, "fewer samples than its metadata says");
  info.SampleCount = static_cast<int64_t>(kept);
  info.Duration = lastKeptTime.value_or(0.0);
  statement.reset();

  MarkersRead markers;
  if (take.HasMarkers && !ReadTakeMarkers(db, markers).Ok) return ReadFailure(path, db);
  info.Markers = std::move(markers.Markers);

  // What was read, and what may be missing from it.
  TakeRead read;
  if (!damaged.empty()) read.Warning = DamageLine(damaged);
  DeviceTrack track;
  if ((sink.Devices != nullptr || sink.CheckDevices) && take.FormatVersion >= 4) {
    statement.reset();
    const Result<std::string> deviceRead =
        ReadTakeDevices(db, rows, track, /*keepStates=*/sink.Devices != nullptr);
    if (!deviceRead.Ok) return Damaged(path, "its devices cannot be read: " + deviceRead.Error);
    const std::string& deviceWarning = deviceRead.Value;
    if (!deviceWarning.empty()) {
      read.Warning = read.Warning.empty() ? deviceWarning : read.Warning + "; " + deviceWarning;
    }
  }
  if (const std::string lost = MarkersWarning(markers); !lost.empty())
    read.Warning = read.Warning.empty() ? lost : read.Warning + "; " + lost;
  // Version 1 takes stayed in write-ahead-log mode when finished: without
  // their log they are whole.
  if (take.Log == TakeLogState::Damaged ||
      (take.Log == TakeLogState::Missing && take.FormatVersion >= 2)) {
    const std::string log =
        LogLine(take.Log, std::isfinite(info.Duration) ? info.Duration : 0.0, info.SampleCount);
    read.Warning = read.Warning.empty() ? log : read.Warning + "; " + log;
  }
  result = std::move(info);
  if (sink.Devices != nullptr) *sink.Devices = std::move(track);
  if (sink.Timing != nullptr) {
    timings.resize(timings.empty() ? 0 : kept);
    *sink.Timing = std::move(timings);
  }
  return read;
}

}  // namespace

Result<TakeRead> ReadTakeInto(const std::string& path, TakeInfo& result,
                              const std::function<TrackingSample*(std::size_t count)>& allocate,
                              std::vector<SampleTiming>* timing, DeviceTrack* devices) {
  // Nothing read from the file may make the reader fail other than by a
  // line: not even memory it cannot have.
  try {
    return ReadUntrustedTake(path, result, {allocate, nullptr, timing, devices});
  } catch (const std::bad_alloc&) {
    return CannotOpen(path, "not enough memory");
  }
}

Result<TakeRead> ScanTake(const std::string& path, TakeInfo& info,
                          const std::function<void(std::span<const TrackingSample> samples,
                                                   std::span<const SampleTiming> timing)>& visit) {
  try {
    return ReadUntrustedTake(path, info, {nullptr, visit, nullptr, nullptr, true});
  } catch (const std::bad_alloc&) {
    return CannotOpen(path, "not enough memory");
  }
}

Result<TakeRead> ReadTakeInfo(const std::string& path, TakeInfo& info) {
  try {
    return ReadUntrustedTake(path, info, {nullptr, nullptr, nullptr});
  } catch (const std::bad_alloc&) {
    return CannotOpen(path, "not enough memory");
  }
}

Result<> NameTake(const std::string& path, const std::string& name) {
  if (!LooksLikeTake(path)) return Fail(Printable(path) + " is not a Telvane recording");
  TakeInfo info;
  if (Result<TakeRead> read = ReadTakeInfo(path, info); !read.Ok) return FailureOf(read);
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  Database db(raw);
  if (opened != SQLITE_OK) return Fail(raw != nullptr ? sqlite3_errmsg(raw) : "out of memory");
  sqlite3_busy_timeout(db.get(), 1000);
  Result<> done = ExecuteSql(db.get(), "BEGIN IMMEDIATE;");
  if (done.Ok) done = SetMetadata(db.get(), "name", Text(name));
  // Versions 2 on vouch for their metadata; version 1 has no checksum to keep.
  if (done.Ok && info.FormatVersion >= 2) done = UpdateMetadataChecksum(db.get());
  if (done.Ok) return ExecuteSql(db.get(), "COMMIT;");
  (void)ExecuteSql(db.get(), "ROLLBACK;");
  return done;
}

}  // namespace telvane
