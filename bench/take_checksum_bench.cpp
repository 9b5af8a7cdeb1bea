// What the rows' checksums cost the take writer: a take of four minutes at
// 90 Hz written as the writer writes it (a commit every quarter second, the
// row being filled rewritten at each), against the checksums of exactly the
// rows those commits write. Rounds interleave the two; the summary gives the
// minimum and median processor time of each and the share of the writer's
// time that the checksums take (the target is at most 5 %).
// TELVANE_BENCH_ROUNDS=N sets the number of rounds (5).
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "takes/record_codec.h"
#include "takes/take_checksum.h"
#include "takes/take_file.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

namespace fs = std::filesystem;

constexpr int kSamples = 90 * 240;
constexpr int kPerCommit = 90 / 4 + 1;  // a quarter second at 90 Hz

double ProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::vector<std::byte> EncodedSamples() {
  std::vector<std::byte> records(static_cast<std::size_t>(kSamples) * SampleRecordSize());
  for (int i = 0; i < kSamples; ++i) {
    TrackingSample sample{};
    sample.Time = static_cast<float>(i) / 90.0f;
    sample.TrackingState.HeadPose.ThePose.Position.y = 1.6f + static_cast<float>(i) * 1e-6f;
    sample.TrackerCount = 4;
    EncodeSample(sample, records.data() + static_cast<std::size_t>(i) * SampleRecordSize());
  }
  return records;
}

// Calls row(chunk, first, bytes of the row so far) for every commit's write
// of the row being filled, as the writer makes them.
template <typename Row>
void ForEachCommittedRow(const std::vector<std::byte>& records, Row row) {
  const std::size_t size = SampleRecordSize();
  for (int end = kPerCommit;; end = std::min(end + kPerCommit, kSamples)) {
    // The rows this commit touches: from the one holding its first sample.
    const int from = std::max(0, end - kPerCommit);
    for (int chunk = from / static_cast<int>(kSamplesPerChunk); chunk * kSamplesPerChunk < end;
         ++chunk) {
      const int first = chunk * static_cast<int>(kSamplesPerChunk);
      const int last = std::min(end, first + static_cast<int>(kSamplesPerChunk));
      row(chunk, first, std::span(records).subspan(first * size, (last - first) * size), end);
    }
    if (end == kSamples) break;
  }
}

double TimeWriter(const std::vector<std::byte>& records, const std::string& path) {
  fs::remove(path);
  fs::remove(path + "-wal");
  sqlite3* db = nullptr;
  const double start = ProcessorSeconds();
  sqlite3_open(path.c_str(), &db);
  TakeInfo info;
  info.ProgramVersion = "bench";
  std::string error = CreateTakeSchema(db, info).Error;
  int lastEnd = 0;
  int lastChunk = -1;
  std::vector<std::byte> row;
  std::vector<std::byte> timing;
  std::array<BlobSum, 2> sums{};  // the row's running sums, as the writer keeps them
  ForEachCommittedRow(records, [&](int chunk, int first, std::span<const std::byte> bytes,
                                   int end) {
    if (end != lastEnd) {
      if (lastEnd != 0) (void)ExecuteSql(db, "COMMIT;");
      (void)ExecuteSql(db, "BEGIN;");
      lastEnd = end;
    }
    if (chunk != lastChunk) sums = {};
    lastChunk = chunk;
    row.assign(bytes.begin(), bytes.end());
    // The samples' timing, as the writer stores it beside them.
    timing.assign(row.size() / SampleRecordSize() * kTimingRecordSize, std::byte{0});
    const std::string failed = WriteTakeChunk(db, chunk, first, row, timing, end, 0.0, &sums).Error;
    if (error.empty()) error = failed;
  });
  (void)ExecuteSql(db, "COMMIT;");
  if (error.empty()) error = FinishTakeFile(db).Error;
  sqlite3_close(db);
  const double seconds = ProcessorSeconds() - start;
  if (!error.empty()) {
    std::fprintf(stderr, "writing failed: %s\n", error.c_str());
    std::exit(1);
  }
  return seconds;
}

// The rows' checksums, from running sums as the writer keeps them. (The
// metadata's is stored once, when the take is created.)
double TimeChecksums(const std::vector<std::byte>& records) {
  static const std::vector<std::byte> timing(kSamplesPerChunk * kTimingRecordSize);
  const double start = ProcessorSeconds();
  uint32_t all = 0;
  int lastChunk = -1;
  std::array<BlobSum, 2> sums{};
  ForEachCommittedRow(records, [&](int chunk, int first, std::span<const std::byte> bytes, int) {
    if (chunk != lastChunk) sums = {};
    lastChunk = chunk;
    const std::size_t count = bytes.size() / SampleRecordSize();
    CatchUp(sums[0], bytes);
    CatchUp(sums[1], std::span(timing).first(count * kTimingRecordSize));
    all ^= RowChecksumOfSums({chunk, first, static_cast<int64_t>(count)}, {sums[0], sums[1]});
  });
  const double seconds = ProcessorSeconds() - start;
  if (all == 0x12345678u) std::printf(" ");  // keeps the work
  return seconds;
}

struct Summary {
  double Min = 0;
  double Median = 0;
};

Summary Summarise(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2]};
}

}  // namespace
}  // namespace telvane

int main() {
  using namespace telvane;
  const char* roundsText = std::getenv("TELVANE_BENCH_ROUNDS");
  const int rounds = roundsText != nullptr ? std::max(1, std::atoi(roundsText)) : 5;
  const TempFolder folder("telvane-checksum-bench");
  const std::string path = folder / "take.telvane";
  const std::vector<std::byte> records = EncodedSamples();
  std::vector<double> writer, checksums;
  for (int round = 0; round < rounds; ++round) {
    writer.push_back(TimeWriter(records, path));
    checksums.push_back(TimeChecksums(records));
  }
  const Summary w = Summarise(writer);
  const Summary c = Summarise(checksums);
  std::printf("%d samples, a commit every %d, %d rounds (processor time)\n", kSamples, kPerCommit,
              rounds);
  std::printf("take writer   min %8.2f ms  median %8.2f ms\n", w.Min * 1e3, w.Median * 1e3);
  std::printf("its checksums min %8.2f ms  median %8.2f ms\n", c.Min * 1e3, c.Median * 1e3);
  std::printf("checksums' share of the writer: %.2f %% (minima), %.2f %% (medians)\n",
              100.0 * c.Min / w.Min, 100.0 * c.Median / w.Median);
  return 0;
}
