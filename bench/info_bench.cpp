// "telvane info" on a six-hour take at 90 Hz (1,944,000 samples); the target
// is 1 s. Each round reads the take alone, then runs the whole command (read
// and figures, text to /dev/null), interleaved; min and median of wall and
// processor time are printed. TELVANE_BENCH_ROUNDS sets the rounds (5).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/commands/info_command.h"
#include "bench/export_bench_rounds.h"
#include "bench/six_hour_take.h"
#include "takes/take_file.h"

namespace telvane {
namespace {

namespace fs = std::filesystem;

struct Runs {
  std::vector<double> Wall, Processor;  // milliseconds
};

template <typename Run>
void Time(Runs& runs, Run run) {
  const double processorBefore = bench::ProcessorSeconds();
  const auto start = std::chrono::steady_clock::now();
  run();
  const auto end = std::chrono::steady_clock::now();
  runs.Wall.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  runs.Processor.push_back((bench::ProcessorSeconds() - processorBefore) * 1e3);
}

void Print(const char* name, const Runs& runs) {
  auto min = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  std::printf("%-24s wall min %8.1f med %8.1f   cpu min %8.1f med %8.1f  (ms)\n", name,
              min(runs.Wall), bench::Median(runs.Wall), min(runs.Processor),
              bench::Median(runs.Processor));
}

int Main() {
  const fs::path take = bench::ScratchFolder() / "six-hours.telvane";
  {
    TakeInfo info;
    info.ProgramVersion = "bench";
    const std::string error = WriteTake(take.string(), info, SixHourTake()).Error;
    if (!error.empty()) {
      std::fprintf(stderr, "cannot write the take: %s\n", error.c_str());
      return 1;
    }
  }
  std::printf("take: %zu samples, %.0f MiB\n", kSixHourSamples,
              static_cast<double>(fs::file_size(take)) / (1024.0 * 1024.0));
  CommandLine line;
  line.Command = CommandKind::Info;
  line.TakePath = take.string();
  std::FILE* sink = std::fopen("/dev/null", "w");
  Runs read, info;
  int failures = 0;
  for (int round = 0; round < bench::Rounds(); ++round) {
    Time(read, [&] {
      Take loaded;
      failures += ReadTake(take.string(), loaded).Ok ? 0 : 1;
    });
    Time(info, [&] { failures += DescribeTake(line, sink, stderr); });
  }
  std::fclose(sink);
  Print("read the take", read);
  Print("telvane info", info);
  fs::remove_all(bench::ScratchFolder());
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace telvane

int main() { return telvane::Main(); }
