#include "takes/take_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

#include "takes/take_record.h"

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

std::string SetMetadata(sqlite3* db, const char* key, auto bindValue) {
  Statement statement = Prepare(db, "INSERT OR REPLACE INTO metadata(key, value) VALUES (?1, ?2)");
  if (!statement) return sqlite3_errmsg(db);
  sqlite3_bind_text(statement.get(), 1, key, -1, SQLITE_STATIC);
  bindValue(statement.get(), 2);
  if (sqlite3_step(statement.get()) != SQLITE_DONE) return sqlite3_errmsg(db);
  return {};
}

auto Text(const std::string& text) {
  return [&text](sqlite3_stmt* s, int i) {
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  };
}
auto Integer(int64_t value) {
  return [value](sqlite3_stmt* s, int i) { sqlite3_bind_int64(s, i, value); };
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

// The message kinds of a failed read, each one line.
TakeReadResult CannotOpen(const std::string& path, const std::string& why) {
  return {false, "Cannot open " + path + ": " + why};
}
TakeReadResult NotATake(const std::string& path) {
  return {false, path + " is not a Telvane recording"};
}
TakeReadResult Damaged(const std::string& path, const std::string& why) {
  return {false, path + " is a damaged recording (" + why + ")"};
}

// Classifies a SQLite failure while reading.
TakeReadResult ReadFailure(const std::string& path, sqlite3* db) {
  const int code = sqlite3_errcode(db) & 0xff;
  if (code == SQLITE_NOTADB) return NotATake(path);
  if (code == SQLITE_CORRUPT) return Damaged(path, sqlite3_errmsg(db));
  return CannotOpen(path, sqlite3_errmsg(db));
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

std::string ExecuteSql(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return {};
  std::string text = error != nullptr ? error : sqlite3_errmsg(db);
  sqlite3_free(error);
  return text;
}

std::string UtcTimeText(int64_t unixSeconds) {
  const std::time_t time = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  char text[32] = "";
  if (gmtime_r(&time, &utc) != nullptr)
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string CreateTakeSchema(sqlite3* db, const TakeInfo& info) {
  // auto_vacuum must be chosen before the first table: it lets the writer
  // hand back the pages of rewritten rows when the take ends.
  std::string error = ExecuteSql(db,
                                 "PRAGMA auto_vacuum = INCREMENTAL;"
                                 "PRAGMA journal_mode = WAL;"
                                 "PRAGMA synchronous = NORMAL;");
  if (!error.empty()) return error;
  const std::string header = "PRAGMA application_id = " + std::to_string(kTakeApplicationId) +
                             "; PRAGMA user_version = " + std::to_string(kTakeFormatVersion) + ";";
  error = ExecuteSql(db, header.c_str());
  if (!error.empty()) return error;
  error = ExecuteSql(db,
                     "BEGIN;"
                     "CREATE TABLE metadata(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
                     "CREATE TABLE samples(chunk INTEGER PRIMARY KEY, first_sample INTEGER NOT "
                     "NULL, sample_count INTEGER NOT NULL, records BLOB NOT NULL);");
  if (!error.empty()) return error;

  std::vector<std::byte> hmd(HmdDescRecordSize());
  EncodeHmdDesc(info.HmdDesc, hmd.data());
  const auto hmdBlob = [&hmd](sqlite3_stmt* s, int i) {
    sqlite3_bind_blob(s, i, hmd.data(), static_cast<int>(hmd.size()), SQLITE_TRANSIENT);
  };
  for (std::string failed :
       {SetMetadata(db, "format_version", Integer(info.FormatVersion)),
        SetMetadata(db, "program_version", Text(info.ProgramVersion)),
        SetMetadata(db, "created_utc", Text(info.CreatedUtc)),
        SetMetadata(db, "runtime_link", Text(info.RuntimeLink)),
        SetMetadata(db, "runtime_version", Text(info.RuntimeVersion)),
        SetMetadata(db, "headset", hmdBlob),
        SetMetadata(db, "sample_record_size", Integer(static_cast<int64_t>(SampleRecordSize()))),
        SetMetadata(db, "samples_per_chunk", Integer(kSamplesPerChunk)),
        SetMetadata(db, "sample_count", Integer(info.SampleCount)),
        SetMetadata(db, "duration", Duration(info.Duration))}) {
    if (!failed.empty()) {
      ExecuteSql(db, "ROLLBACK;");
      return failed;
    }
  }
  return ExecuteSql(db, "COMMIT;");
}

std::string WriteTakeChunk(sqlite3* db, int64_t chunk, int64_t firstSample,
                           const std::vector<std::byte>& records, int64_t sampleCount,
                           double duration) {
  Statement statement = Prepare(db,
                                "INSERT OR REPLACE INTO samples(chunk, first_sample, sample_count, "
                                "records) VALUES (?1, ?2, ?3, ?4)");
  if (!statement) return sqlite3_errmsg(db);
  sqlite3_bind_int64(statement.get(), 1, chunk);
  sqlite3_bind_int64(statement.get(), 2, firstSample);
  sqlite3_bind_int64(statement.get(), 3, static_cast<int64_t>(records.size() / SampleRecordSize()));
  sqlite3_bind_blob64(statement.get(), 4, records.data(), records.size(), SQLITE_STATIC);
  if (sqlite3_step(statement.get()) != SQLITE_DONE) return sqlite3_errmsg(db);
  std::string error = SetMetadata(db, "sample_count", Integer(sampleCount));
  if (error.empty()) error = SetMetadata(db, "duration", Duration(duration));
  return error;
}

std::string WriteTake(const std::string& path, const TakeInfo& info,
                      const std::vector<TrackingSample>& samples) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  Database db(raw);
  if (opened != SQLITE_OK) return raw != nullptr ? sqlite3_errmsg(raw) : "out of memory";
  TakeInfo header = info;
  header.SampleCount = 0;
  std::string error = CreateTakeSchema(db.get(), header);
  if (!error.empty()) return error;
  error = ExecuteSql(db.get(), "BEGIN;");
  const std::size_t recordSize = SampleRecordSize();
  std::vector<std::byte> records;
  for (std::size_t first = 0; error.empty() && first < samples.size();
       first += static_cast<std::size_t>(kSamplesPerChunk)) {
    const std::size_t count =
        std::min(samples.size() - first, static_cast<std::size_t>(kSamplesPerChunk));
    records.resize(count * recordSize);
    for (std::size_t i = 0; i < count; ++i) {
      EncodeSample(samples[first + i], records.data() + i * recordSize);
    }
    error =
        WriteTakeChunk(db.get(), static_cast<int64_t>(first) / kSamplesPerChunk,
                       static_cast<int64_t>(first), records, static_cast<int64_t>(first + count),
                       static_cast<double>(samples[first + count - 1].Time));
  }
  if (error.empty()) error = ExecuteSql(db.get(), "COMMIT;");
  if (error.empty()) error = ExecuteSql(db.get(), "PRAGMA wal_checkpoint(TRUNCATE);");
  return error;
}

TakeReadResult ReadTake(const std::string& path, Take& take) {
  TakeInfo info;
  std::vector<TrackingSample> samples;
  const TakeReadResult read = ReadTakeInto(path, info, [&](std::size_t count) {
    samples.resize(count);
    return samples.data();
  });
  if (!read.Ok) return read;
  take.Info = std::move(info);
  take.Samples = std::move(samples);
  return read;
}

namespace {

// Where the rows' samples go: into one array for the whole take (Allocate),
// or a piece at a time to Visit, in order, through a buffer of one row.
struct SampleSink {
  std::function<TrackingSample*(std::size_t count)> Allocate;
  std::function<void(std::span<const TrackingSample> samples)> Visit;
};

TakeReadResult ReadTakeRows(const std::string& path, TakeInfo& result, const SampleSink& sink) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return CannotOpen(path, std::strerror(errno));
  if (!S_ISREG(status.st_mode)) return NotATake(path);

  // Read-write (never create): a take whose recording was interrupted still
  // has its last commits in the write-ahead log, which SQLite replays.
  sqlite3* raw = nullptr;
  int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  if (opened != SQLITE_OK) {
    sqlite3_close_v2(raw);
    raw = nullptr;
    opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  }
  Database db(raw);
  if (opened != SQLITE_OK) {
    return raw != nullptr ? ReadFailure(path, raw) : CannotOpen(path, "out of memory");
  }
  // Large blobs read faster from a mapped file than through the page cache.
  ExecuteSql(db.get(), "PRAGMA mmap_size = 1073741824;");

  Statement statement = Prepare(db.get(), "PRAGMA application_id");
  if (!statement) return ReadFailure(path, db.get());
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return ReadFailure(path, db.get());
  if (sqlite3_column_int(statement.get(), 0) != kTakeApplicationId) return NotATake(path);
  statement.reset();

  Metadata metadata;
  statement = Prepare(db.get(), "SELECT key, value FROM metadata");
  if (!statement) return Damaged(path, sqlite3_errmsg(db.get()));
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
    auto* key = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    if (key == nullptr) continue;
    sqlite3_value* value = sqlite3_value_dup(sqlite3_column_value(statement.get(), 1));
    if (value == nullptr) return CannotOpen(path, "out of memory");
    auto [it, inserted] = metadata.Values.emplace(key, value);
    if (!inserted) sqlite3_value_free(value);
  }
  if (step != SQLITE_DONE) return ReadFailure(path, db.get());
  statement.reset();

  const sqlite3_value* version = metadata.Find("format_version", SQLITE_INTEGER);
  if (version == nullptr) return Damaged(path, "no format version");
  TakeInfo info;
  info.FormatVersion = sqlite3_value_int64(const_cast<sqlite3_value*>(version));
  if (info.FormatVersion > kTakeFormatVersion) {
    return {false, path + " was recorded in format version " + std::to_string(info.FormatVersion) +
                       ", newer than this program reads (" + std::to_string(kTakeFormatVersion) +
                       "); open it with a newer Telvane"};
  }
  if (info.FormatVersion < 1)
    return Damaged(path, "format version " + std::to_string(info.FormatVersion));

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

  // A damaged count must not make the reader ask for more memory than the
  // file (and its write-ahead log) could hold.
  struct stat wal {};
  const int64_t walBytes = ::stat((path + "-wal").c_str(), &wal) == 0 ? wal.st_size : 0;
  if (info.SampleCount > (status.st_size + walBytes) / static_cast<int64_t>(sampleBytes)) {
    return Damaged(path, "fewer samples than its metadata says");
  }
  TrackingSample* samples =
      sink.Allocate ? sink.Allocate(static_cast<std::size_t>(info.SampleCount)) : nullptr;
  std::vector<TrackingSample> row;
  double lastTime = 0.0;
  statement = Prepare(db.get(),
                      "SELECT chunk, first_sample, sample_count, records FROM samples ORDER BY "
                      "chunk");
  if (!statement) return Damaged(path, sqlite3_errmsg(db.get()));
  int64_t expectedChunk = 0;
  int64_t total = 0;
  bool lastWasPartial = false;
  while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
    sqlite3_stmt* s = statement.get();
    const int64_t chunk = sqlite3_column_int64(s, 0);
    const int64_t first = sqlite3_column_int64(s, 1);
    const int64_t n = sqlite3_column_int64(s, 2);
    const void* records = sqlite3_column_blob(s, 3);
    const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(s, 3));
    if (chunk != expectedChunk || first != total || n < 1 || n > chunkSize || lastWasPartial ||
        total + n > info.SampleCount || bytes != static_cast<std::size_t>(n) * sampleBytes ||
        (records == nullptr && bytes > 0)) {
      return Damaged(path, "samples out of order or of the wrong size");
    }
    const auto* in = static_cast<const std::byte*>(records);
    TrackingSample* out = samples + total;
    if (samples == nullptr) {
      row.resize(static_cast<std::size_t>(n));
      out = row.data();
    }
    for (int64_t i = 0; i < n; ++i) {
      DecodeSample(in + static_cast<std::size_t>(i) * sampleBytes, out[i]);
    }
    lastTime = static_cast<double>(out[n - 1].Time);
    if (samples == nullptr) sink.Visit(std::span<const TrackingSample>(out, out + n));
    total += n;
    lastWasPartial = n < chunkSize;
    ++expectedChunk;
  }
  if (step != SQLITE_DONE) return ReadFailure(path, db.get());
  if (total != info.SampleCount) return Damaged(path, "fewer samples than its metadata says");
  info.Duration = total == 0 ? 0.0 : lastTime;
  result = std::move(info);
  return {true, {}};
}

}  // namespace

TakeReadResult ReadTakeInto(const std::string& path, TakeInfo& info,
                            const std::function<TrackingSample*(std::size_t count)>& allocate) {
  return ReadTakeRows(path, info, {allocate, nullptr});
}

TakeReadResult ScanTake(const std::string& path, TakeInfo& info,
                        const std::function<void(std::span<const TrackingSample>)>& visit) {
  return ReadTakeRows(path, info, {nullptr, visit});
}

}  // namespace telvane
