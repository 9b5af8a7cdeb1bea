#include "takes/take_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "takes/take_file.h"
#include "text/printable_text.h"

namespace telvane {

namespace {

constexpr std::size_t kPrintableChars = 400;
constexpr std::size_t kHeaderBytes = 100;
constexpr char kSqliteMagic[] = "SQLite format 3";  // and its terminating zero
// SQLite's memory for everything at once: a take is read a row at a time,
// so this is never near, whatever the file claims.
constexpr sqlite3_int64 kSqliteHeapLimit = sqlite3_int64{512} << 20;
// The longest value a take holds is a row of samples (256 records).
constexpr int kLongestValue = 1 << 24;
// Statements stop after this many virtual machine steps: reading the rows of
// the longest take takes a small fraction of it.
constexpr int kProgressInterval = 10000;
constexpr int kProgressCalls = 20000;

uint32_t BigEndian32(const unsigned char* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
         uint32_t{bytes[3]};
}

struct FileHeader {
  bool Sqlite = false;
  uint32_t ApplicationId = 0;
  bool Wal = false;           // the file is in write-ahead-log mode
  int64_t ExpectedBytes = 0;  // the size the header gives, 0 when it gives none
  int64_t FileBytes = 0;
};

// Reads the header of a regular file without blocking on anything else.
// Returns 0 or the errno of the failure (EISDIR: a folder, EINVAL: not a
// regular file).
int ReadHeader(const std::string& path, FileHeader& header) {
  // A device is never opened: opening some has effects of its own.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) return errno;
  if (S_ISDIR(named.st_mode)) return EISDIR;
  if (!S_ISREG(named.st_mode)) return EINVAL;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat status {};
  unsigned char bytes[kHeaderBytes] = {};
  ssize_t got = 0;
  int error = 0;
  if (::fstat(fd, &status) != 0) {
    error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    error = EINVAL;
  } else {
    header.FileBytes = status.st_size;
    while ((got = ::pread(fd, bytes, sizeof bytes, 0)) < 0 && errno == EINTR) {
    }
    if (got < 0) error = errno;
  }
  ::close(fd);
  if (error != 0) return error;
  if (got < static_cast<ssize_t>(kHeaderBytes) ||
      std::memcmp(bytes, kSqliteMagic, sizeof kSqliteMagic) != 0) {
    return 0;
  }
  header.Sqlite = true;
  header.ApplicationId = BigEndian32(bytes + 68);
  header.Wal = bytes[18] == 2 || bytes[19] == 2;
  uint32_t pageSize = uint32_t{bytes[16]} << 8 | bytes[17];
  if (pageSize == 1) pageSize = 65536;
  const uint32_t pages = BigEndian32(bytes + 28);
  // The page count is valid only while it was written with the change count.
  if (std::memcmp(bytes + 24, bytes + 92, 4) == 0 && pages > 0) {
    header.ExpectedBytes = static_cast<int64_t>(pages) * pageSize;
  }
  return 0;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

bool HoldsBytes(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

// SQLite's checksum of a write-ahead log: pairs of 32-bit words, in the byte
// order the log's magic number names.
void AddLogChecksum(const unsigned char* data, std::size_t size, bool bigEndian, uint32_t& s1,
                    uint32_t& s2) {
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    uint32_t x0 = 0, x1 = 0;
    std::memcpy(&x0, data + i, 4);
    std::memcpy(&x1, data + i + 4, 4);
    if (bigEndian) {
      x0 = __builtin_bswap32(x0);
      x1 = __builtin_bswap32(x1);
    }
    s1 += x0 + s2;
    s2 += x1 + s1;
  }
}

bool ReadAt(int fd, unsigned char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, data, size, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

// Whether the log at path is damaged: its header does not check, or a frame
// of the current log fails its checksum while later frames of the same log
// follow it (a frame cut short by a crash is the log's end, not damage).
// usable is set to the bytes of the log that SQLite would read: its header
// and the frames before the first that does not check; committedBytes to the
// size of the database as of the last commit among them (0: no commit).
bool LogIsDamaged(const std::string& path, int64_t& usable, int64_t& committedBytes) {
  usable = 0;
  committedBytes = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return true;
  struct stat status {};
  bool damaged = true;
  unsigned char header[32];
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    const int64_t size = status.st_size;
    if (size == 0) {
      damaged = false;  // emptied when its commits were moved into the file
    } else if (size >= 32 && ReadAt(fd, header, sizeof header, 0)) {
      const uint32_t magic = BigEndian32(header);
      const uint32_t pageSize = BigEndian32(header + 8);
      const bool bigEndian = (magic & 1) != 0;
      uint32_t s1 = 0, s2 = 0;
      AddLogChecksum(header, 24, bigEndian, s1, s2);
      const bool headerOk = (magic & ~1u) == 0x377f0682 && pageSize >= 512 && pageSize <= 65536 &&
                            (pageSize & (pageSize - 1)) == 0 && s1 == BigEndian32(header + 24) &&
                            s2 == BigEndian32(header + 28);
      if (headerOk) {
        damaged = false;
        const int64_t frameBytes = 24 + static_cast<int64_t>(pageSize);
        std::vector<unsigned char> frame(static_cast<std::size_t>(frameBytes));
        bool failed = false;  // a frame of this log failed its checksum
        for (int64_t at = 32; at + frameBytes <= size; at += frameBytes) {
          if (!ReadAt(fd, frame.data(), frame.size(), at)) {
            damaged = true;
            break;
          }
          if (std::memcmp(frame.data() + 8, header + 16, 8) != 0) break;  // an older log
          if (failed) {
            damaged = true;
            break;
          }
          AddLogChecksum(frame.data(), 8, bigEndian, s1, s2);
          AddLogChecksum(frame.data() + 24, pageSize, bigEndian, s1, s2);
          failed = s1 != BigEndian32(frame.data() + 16) || s2 != BigEndian32(frame.data() + 20);
          if (!failed) {
            usable = at + frameBytes;
            // A commit's frame names the database's size in pages.
            const uint32_t pages = BigEndian32(frame.data() + 4);
            if (pages > 0) committedBytes = int64_t{pages} * pageSize;
          }
        }
        if (usable == 0) usable = 32;
      }
    }
  }
  ::close(fd);
  return damaged;
}

// Copies the first bytes of from into a new file to; 0 or the errno.
int CopyStart(const std::string& from, const std::string& to, int64_t bytes) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (in < 0) return errno;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return error;
  }
  std::vector<char> buffer(1 << 20);
  int error = 0;
  for (int64_t done = 0; done < bytes && error == 0;) {
    const auto want = static_cast<std::size_t>(std::min<int64_t>(bytes - done, 1 << 20));
    const ssize_t got = ::read(in, buffer.data(), want);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // shorter than said: what there is
    for (ssize_t put = 0; put < got && error == 0;) {
      const ssize_t wrote = ::write(out, buffer.data() + put, static_cast<std::size_t>(got - put));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) error = wrote < 0 ? errno : EIO;
      if (wrote > 0) put += wrote;
    }
    done += got;
  }
  ::close(in);
  if (::close(out) != 0 && error == 0) error = errno;
  return error;
}

// The size of the database before the transaction that a rollback journal
// undoes (0 when its header does not say).
int64_t JournalOriginalBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return 0;
  static constexpr unsigned char kJournalMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
  unsigned char header[28];
  int64_t bytes = 0;
  if (ReadAt(fd, header, sizeof header, 0) &&
      std::memcmp(header, kJournalMagic, sizeof kJournalMagic) == 0) {
    bytes = int64_t{BigEndian32(header + 16)} * BigEndian32(header + 24);
  }
  ::close(fd);
  return bytes;
}

// What lies beside a take that SQLite uses to recover it.
struct TakeLogs {
  bool Wal = false;               // a write-ahead log
  int64_t UsableWal = 0;          // its bytes that SQLite would read
  int64_t WalCommittedBytes = 0;  // the database's size as of its last commit
  bool Journal = false;           // a rollback journal with something in it
  int64_t JournalBytes = 0;       // the database's size that it restores
};

// The file, the usable part of its log and its journal copied into a new
// private folder: only what SQLite would read of each (the pages the header,
// the log or the journal count, the frames that check), so a sparse or
// padded file costs nothing.
int CopyWithLog(const std::string& path, const FileHeader& header, const TakeLogs& logs,
                TakeDatabase& take, std::string& copy) {
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern =
      std::string(temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp") +
      "/telvane-read-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return errno;
  take.CopyFolder = pattern;
  copy = pattern + "/take" + kTakeExtension;
  const int64_t counted =
      std::max({header.ExpectedBytes, logs.WalCommittedBytes, logs.JournalBytes});
  const int64_t fileBytes = counted > 0 ? std::min(counted, header.FileBytes) : header.FileBytes;
  int error = CopyStart(path, copy, fileBytes);
  if (error == 0 && logs.Wal) error = CopyStart(path + "-wal", copy + "-wal", logs.UsableWal);
  if (error == 0 && logs.Journal) {
    // A journal holds each page it restores once, with a little besides.
    const int64_t pagesRestored = std::max(logs.JournalBytes, fileBytes);
    error = CopyStart(path + "-journal", copy + "-journal", 2 * pagesRestored + (1 << 20));
  }
  return error;
}

// "file:" URI of path, every byte outside the unreserved ones escaped.
std::string ImmutableUri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = path.starts_with('/') ? "file://" : "file:";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xf];
    }
  }
  return uri + "?immutable=1";
}

int CountProgress(void* calls) { return ++*static_cast<int*>(calls) > kProgressCalls ? 1 : 0; }

void Defend(sqlite3* db) {
  sqlite3_extended_result_codes(db, 1);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kLongestValue);
  sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 4096);
  sqlite3_limit(db, SQLITE_LIMIT_COLUMN, 16);
  sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 16);
  sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 2);
  sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, 4);
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 32);
  sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, 8);
  sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
  sqlite3_limit(db, SQLITE_LIMIT_WORKER_THREADS, 0);
}

std::string NotATake(const std::string& path) {
  return Printable(path) + " is not a Telvane recording";
}

std::string BeingCreated(const std::string& path) {
  return Printable(path) + " is empty (a take being created holds nothing yet)";
}

std::string Damaged(const std::string& path, const std::string& why) {
  return Printable(path) + " is a damaged recording (" + why + ")";
}

std::string SqliteFailure(const std::string& path, sqlite3* db) {
  const int code = sqlite3_errcode(db) & 0xff;
  if (code == SQLITE_NOTADB) return NotATake(path);
  if (code == SQLITE_INTERRUPT) return Damaged(path, "it asks for more work than a take needs");
  if (code == SQLITE_CORRUPT || code == SQLITE_TOOBIG || code == SQLITE_ERROR)
    return Damaged(path, Printable(sqlite3_errmsg(db)));
  return "Cannot open " + Printable(path) + ": " + Printable(sqlite3_errmsg(db));
}

bool ReadPragma(sqlite3* db, const char* sql, int64_t& value) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
  const bool ok = sqlite3_step(statement) == SQLITE_ROW;
  if (ok) value = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  return ok;
}

// Whether the schema holds exactly the two tables of a take of version, as
// this program creates them, and from version 3 on maybe its markers table
// (hasMarkers says whether). Errors (a schema SQLite cannot read) leave the
// message in db and return false with ok unset.
bool SchemaIsATake(sqlite3* db, int64_t version, bool& ok, bool& hasMarkers) {
  ok = false;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1, &statement,
                         nullptr) != SQLITE_OK) {
    return false;
  }
  const std::string samplesSql = version == 1   ? kSamplesTableSqlVersion1
                                 : version == 2 ? kSamplesTableSqlVersion2
                                                : kSamplesTableSql;
  std::vector<std::array<std::string, 4>> expected = {
      {"table", "metadata", "metadata", kMetadataTableSql},
      {"table", "samples", "samples", samplesSql},
      {"table", "markers", "markers", version >= 3 ? kMarkersTableSql : ""},
  };
  // Format version 4 adds the tables of the extra devices.
  if (version >= 4) {
    expected.push_back({"table", "devices", "devices", kDevicesTableSql});
    expected.push_back({"table", "device_samples", "device_samples", kDeviceSamplesTableSql});
  }
  std::vector<bool> seen(expected.size(), false);
  bool matches = true;
  int step = SQLITE_ROW;
  while (matches && (step = sqlite3_step(statement)) == SQLITE_ROW) {
    std::array<std::string, 4> row;
    for (int i = 0; i < 4; ++i) {
      const auto* text = static_cast<const char*>(sqlite3_column_blob(statement, i));
      row[static_cast<std::size_t>(i)].assign(
          text != nullptr ? text : "",
          static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
    }
    matches = false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (row == expected[i] && !seen[i]) seen[i] = matches = true;
    }
  }
  if (matches && step != SQLITE_DONE) {
    sqlite3_finalize(statement);
    return false;
  }
  sqlite3_finalize(statement);
  ok = true;
  hasMarkers = seen[2];
  // Every table but the markers must be there.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (i != 2 && !seen[i]) return false;
  }
  return matches;
}

}  // namespace

TakeDatabase::~TakeDatabase() {
  sqlite3_close_v2(Db);
  if (!CopyFolder.empty()) {
    std::error_code error;
    std::filesystem::remove_all(CopyFolder, error);
  }
}

std::string Printable(const std::string& text) { return PrintableLine(text, kPrintableChars); }

bool LooksLikeTake(const std::string& path) {
  FileHeader header;
  if (ReadHeader(path, header) != 0) return false;
  if (header.Sqlite && header.ApplicationId == static_cast<uint32_t>(kTakeApplicationId))
    return true;
  // A take being recorded may hold its header only in its log so far.
  const bool unfinished = header.FileBytes == 0 || (header.Sqlite && header.Wal);
  return unfinished && Exists(path + "-wal");
}

Result<> OpenTakeDatabase(const std::string& path, TakeDatabase& take) {
  FileHeader header;
  const int error = ReadHeader(path, header);
  if (error == EINVAL) return Fail(NotATake(path));
  if (error == EISDIR) return Fail(Printable(path) + " is a directory, not a take file");
  if (error != 0) return Fail("Cannot open " + Printable(path) + ": " + std::strerror(error));

  const bool hasLog = Exists(path + "-wal");
  const bool ours =
      header.Sqlite && header.ApplicationId == static_cast<uint32_t>(kTakeApplicationId);
  // An empty file, or a database in write-ahead-log mode with no id yet,
  // may be a take whose log holds everything so far.
  const bool unfinished =
      header.FileBytes == 0 || (header.Sqlite && header.Wal && header.ApplicationId == 0);
  if (!ours && !(hasLog && unfinished)) {
    // The take's writer creates the file, then SQLite fills it.
    if (header.FileBytes == 0) return Fail(BeingCreated(path));
    if (unfinished) {
      return Fail(Printable(path) +
                  " is not a Telvane recording, or one whose write-ahead log is "
                  "missing");
    }
    return Fail(NotATake(path));
  }
  TakeLogs logs;
  logs.Wal = hasLog;
  if (hasLog) {
    take.Log = LogIsDamaged(path + "-wal", logs.UsableWal, logs.WalCommittedBytes)
                   ? TakeLogState::Damaged
                   : TakeLogState::Replayed;
  }
  // A transaction cut short in rollback-journal mode (the end of a
  // recording) is undone from the journal.
  logs.Journal = HoldsBytes(path + "-journal");
  if (logs.Journal) logs.JournalBytes = JournalOriginalBytes(path + "-journal");
  // Where a log holds commits, or a journal the pages a transaction changed,
  // SQLite takes the pages and the database's size from them first: a file
  // shorter than its header (a copy of the log into the file cut short) is
  // for SQLite's own recovery to judge.
  if (header.ExpectedBytes > header.FileBytes && logs.WalCommittedBytes == 0 && !logs.Journal) {
    return Fail(Printable(path) + " is a truncated recording (" + std::to_string(header.FileBytes) +
                " of its " + std::to_string(header.ExpectedBytes) + " bytes)");
  }

  std::string opened;
  int flags = SQLITE_OPEN_READONLY;
  if (hasLog || logs.Journal) {
    if (const int copied = CopyWithLog(path, header, logs, take, opened); copied != 0) {
      return Fail("Cannot open " + Printable(path) + ": cannot copy it with its " +
                  (hasLog ? "write-ahead log (" : "journal (") + std::strerror(copied) + ")");
    }
    // The copy is private: SQLite may write to it to undo a transaction, but
    // never moves the log into it when it closes.
    if (logs.Journal) flags = SQLITE_OPEN_READWRITE;
  } else {
    take.Log = header.Wal ? TakeLogState::Missing : TakeLogState::None;
    opened = ImmutableUri(path);
    flags |= SQLITE_OPEN_URI;
  }

  if (sqlite3_hard_heap_limit64(-1) == 0) sqlite3_hard_heap_limit64(kSqliteHeapLimit);
  if (sqlite3_open_v2(opened.c_str(), &take.Db, flags, nullptr) != SQLITE_OK) {
    return Fail(take.Db != nullptr ? SqliteFailure(path, take.Db)
                                   : "Cannot open " + Printable(path) + ": out of memory");
  }
  Defend(take.Db);
  sqlite3_db_config(take.Db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_progress_handler(take.Db, kProgressInterval, CountProgress, &take.ProgressCalls);

  int64_t applicationId = 0;
  if (!ReadPragma(take.Db, "PRAGMA application_id", applicationId))
    return Fail(SqliteFailure(path, take.Db));
  // A database without a single table: a take killed as it was created,
  // before its tables were committed, or one still being created.
  int64_t objects = 0;
  if ((applicationId == 0 || applicationId == kTakeApplicationId) &&
      ReadPragma(take.Db, "SELECT count(*) FROM sqlite_schema", objects) && objects == 0) {
    return Fail(BeingCreated(path));
  }
  if (applicationId == 0 && unfinished) return Fail(BeingCreated(path));
  if (applicationId != kTakeApplicationId) return Fail(NotATake(path));
  if (!ReadPragma(take.Db, "PRAGMA user_version", take.FormatVersion))
    return Fail(SqliteFailure(path, take.Db));
  if (take.FormatVersion > kTakeFormatVersion) {
    return Fail(Printable(path) + " was recorded in format version " +
                std::to_string(take.FormatVersion) + ", newer than this program reads (" +
                std::to_string(kTakeFormatVersion) + "); open it with a newer Telvane");
  }
  if (take.FormatVersion < 1)
    return Fail(Damaged(path, "format version " + std::to_string(take.FormatVersion)));
  bool ok = false;
  if (!SchemaIsATake(take.Db, take.FormatVersion, ok, take.HasMarkers)) {
    if (!ok) return Fail(SqliteFailure(path, take.Db));
    return Fail(Printable(path) +
                " is not a Telvane recording (it holds other tables than a take's)");
  }
  return Done{};
}

}  // namespace telvane
