// A 1000 Hz take killed at each step of its writing: as it is created,
// between commits, inside a transaction, while the log is copied into the
// file (periodically and at the end). The writer runs in a child process
// whose file operations pass through a thin SQLite VFS that kills it with
// SIGKILL at the chosen step; the take then opens with every sample that was
// committed (one killed before its tables were committed is a take being
// created).
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "takes/take_file.h"
#include "takes/take_writer.h"
#include "tests/support/take_fixture.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

constexpr int kBatch = 250;  // a commit's worth at 1000 Hz

enum class File { Take, Log, Journal };
enum class Step { Write, Sync, Truncate, Delete };

// When the writer is killed.
enum class Phase {
  Creation,      // before the take's tables are committed
  AfterCommit,   // once every sample handed over is committed
  Transaction,   // while the next batch is written
  PeriodicCopy,  // while the log is copied into the file during the recording
  FinalCopy,     // while the take is completed
};

struct KillPoint {
  const char* Name;
  Phase When;
  File Where = File::Take;
  Step What = Step::Write;
  int Count = 1;  // killed before the count-th such step once armed
};

// The child's state, read by the VFS.
sqlite3_vfs* gReal = nullptr;
std::string gWatched;  // the take's path
File gKillFile = File::Take;
Step gKillStep = Step::Write;
int gKillCount = 0;
std::atomic<bool> gArmed{false};
std::atomic<int> gSeen{0};

void Note(File file, Step step) {
  if (!gArmed || file != gKillFile || step != gKillStep) return;
  if (++gSeen == gKillCount) ::raise(SIGKILL);
}

struct ShimFile {
  sqlite3_file Base;
  sqlite3_file* Real;
  bool Watched;
  File Kind;
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file)->Real; }

void NoteOn(sqlite3_file* file, Step step) {
  const auto* shim = reinterpret_cast<ShimFile*>(file);
  if (shim->Watched) Note(shim->Kind, step);
}

int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
  return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
}
int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  NoteOn(f, Step::Write);
  return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  NoteOn(f, Step::Truncate);
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  NoteOn(f, Step::Sync);
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** at) {
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, at);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
  return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** at) {
  return Real(f)->pMethods->xFetch(Real(f), offset, amount, at);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* at) {
  return Real(f)->pMethods->xUnfetch(Real(f), offset, at);
}

const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

bool IsWatched(const char* name) {
  return name != nullptr && std::strncmp(name, gWatched.c_str(), gWatched.size()) == 0;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  shim->Real = reinterpret_cast<sqlite3_file*>(shim + 1);
  shim->Watched = IsWatched(name);
  shim->Kind = (flags & SQLITE_OPEN_WAL) != 0            ? File::Log
               : (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0 ? File::Journal
                                                         : File::Take;
  const int opened = gReal->xOpen(gReal, name, shim->Real, flags, outFlags);
  shim->Base.pMethods = shim->Real->pMethods != nullptr ? &kMethods : nullptr;
  return opened;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
  if (IsWatched(name)) {
    const std::string text = name;
    Note(text.ends_with("-wal")       ? File::Log
         : text.ends_with("-journal") ? File::Journal
                                      : File::Take,
         Step::Delete);
  }
  return gReal->xDelete(gReal, name, syncDir);
}

// Every connection of the child copies its log into the file after
// gPagesPerCopy pages rather than SQLite's 1000, so the periodic copy comes
// every second or so instead of every 25 s. (Set as each statement starts:
// SQLite sets its default after the connection's extensions are loaded.)
int gPagesPerCopy = 0;
int SetCopyInterval(unsigned, void* db, void*, void*) {
  sqlite3_wal_autocheckpoint(static_cast<sqlite3*>(db), gPagesPerCopy);
  return 0;
}
int WatchConnection(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, SetCopyInterval, db);
  return SQLITE_OK;
}

void InstallShim(const std::string& watched) {
  gReal = sqlite3_vfs_find(nullptr);
  static sqlite3_vfs shim;
  shim = *gReal;
  shim.zName = "telvane-kill";
  shim.szOsFile = static_cast<int>(sizeof(ShimFile)) + gReal->szOsFile;
  shim.xOpen = Open;
  shim.xDelete = Delete;
  gWatched = watched;
  sqlite3_vfs_register(&shim, 1);
}

TrackingSample Sample(int64_t i) {
  TrackingSample sample{};
  sample.Time = static_cast<float>(static_cast<double>(i) / 1000.0);
  sample.RemoteButtons = static_cast<uint32_t>(i);
  return sample;
}

// The child: records until it is killed, telling the parent through fd how
// many samples it has handed over before each batch it waits for.
[[noreturn]] void RecordUntilKilled(const KillPoint& point, const std::string& path, int fd) {
  InstallShim(path);
  gKillFile = point.Where;
  gKillStep = point.What;
  gKillCount = point.Count;
  if (point.When == Phase::PeriodicCopy) {
    gPagesPerCopy = 24;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(WatchConnection));
  }
  TakeInfo info = ExampleTakeInfo();
  info.CaptureRate = 1000.0;
  if (point.When == Phase::Creation) gArmed = true;
  TakeWriterHandle writer = StartTakeWriter({{}, path}, info, std::chrono::system_clock::now());
  int64_t handed = 0;
  const auto handBatch = [&] {
    for (int i = 0; i < kBatch; ++i) AppendToTake(*writer, Sample(handed + i));
    handed += kBatch;
    if (::write(fd, &handed, sizeof handed) != sizeof handed) ::_exit(3);
    for (int wait = 0; TakeStatus(*writer).Samples != handed; ++wait) {
      if (wait > 5000 || TakeStatus(*writer).State == TakeWriterState::NotKept) ::_exit(4);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  for (int i = 0; i < 4; ++i) handBatch();
  switch (point.When) {
    case Phase::Creation:
      break;
    case Phase::AfterCommit:
      ::raise(SIGKILL);
      break;
    case Phase::Transaction:
    case Phase::PeriodicCopy:
      gArmed = true;
      for (int i = 0; i < 200; ++i) handBatch();
      break;
    case Phase::FinalCopy:
      gArmed = true;
      FinishTake(*writer);
      WaitForTake(*writer);
      break;
  }
  ::_exit(2);  // the kill point was never reached
}

TEST(TakeKill, OpensWithEverySampleCommittedBeforeTheKill) {
  const std::vector<KillPoint> points = {
      {"creation: before the first journal is written", Phase::Creation, File::Journal, Step::Write,
       1},
      {"creation: the tables half written", Phase::Creation, File::Take, Step::Write, 3},
      {"after the last commit", Phase::AfterCommit},
      {"before the first frame of a transaction", Phase::Transaction, File::Log, Step::Write, 1},
      {"inside a transaction", Phase::Transaction, File::Log, Step::Write, 3},
      {"periodic copy: after the first page", Phase::PeriodicCopy, File::Take, Step::Write, 2},
      {"periodic copy: midway", Phase::PeriodicCopy, File::Take, Step::Write, 5},
      {"periodic copy: before the file is synced", Phase::PeriodicCopy, File::Take, Step::Sync, 1},
      {"periodic copy: before the file is cut to size", Phase::PeriodicCopy, File::Take,
       Step::Truncate, 1},
      {"periodic copy: in the second copy", Phase::PeriodicCopy, File::Take, Step::Sync, 3},
      {"final copy: after the first page", Phase::FinalCopy, File::Take, Step::Write, 2},
      {"final copy: midway", Phase::FinalCopy, File::Take, Step::Write, 4},
      {"final copy: before the file is synced", Phase::FinalCopy, File::Take, Step::Sync, 1},
      {"final copy: before the log is emptied", Phase::FinalCopy, File::Log, Step::Truncate, 1},
      {"final copy: before the log is removed", Phase::FinalCopy, File::Log, Step::Delete, 1},
      {"final copy: journal written", Phase::FinalCopy, File::Journal, Step::Sync, 1},
      {"final copy: before the journal is removed", Phase::FinalCopy, File::Journal, Step::Delete,
       1},
  };
  for (const KillPoint& point : points) {
    SCOPED_TRACE(point.Name);
    TempFolder folder("telvane-kill");
    const std::string path = folder / "killed.telvane";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      RecordUntilKilled(point, path, fds[1]);
    }
    ::close(fds[1]);
    std::vector<int64_t> handed;
    for (int64_t count = 0; ::read(fds[0], &count, sizeof count) == sizeof count;) {
      handed.push_back(count);
    }
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended with " << status << " instead of being killed";
    Take take;
    const Result<TakeRead> read = ReadTake(path, take);
    if (point.When == Phase::Creation) {
      // Nothing was committed: the file is a take being created.
      EXPECT_FALSE(read.Ok);
      EXPECT_TRUE(read.Error.ends_with(" is empty (a take being created holds nothing yet)"))
          << read.Error;
      continue;
    }
    ASSERT_GE(handed.size(), 4u);
    // Killed inside the commit of the last batch, or before it began.
    const int64_t committed =
        point.When == Phase::Transaction ? handed[handed.size() - 2] : handed.back();

    ASSERT_TRUE(read.Ok) << read.Error;
    EXPECT_EQ(read.Value.Warning, "");
    ASSERT_EQ(static_cast<int64_t>(take.Samples.size()), committed);
    for (int64_t i = 0; i < committed; ++i) {
      ASSERT_EQ(take.Samples[static_cast<std::size_t>(i)].RemoteButtons, static_cast<uint32_t>(i));
    }
  }
}

}  // namespace
}  // namespace telvane
