// Interleaved rounds for the export benchmarks. Every writer runs once per
// round, in turn, so that a change in the machine's load falls on all of
// them alike; each timed run starts from an equally warm page cache (a file
// of the output's size is written and deleted just before) and without an
// earlier output at its path. Wall time is the run's real time; processor
// time is the process's user and system time over the run, every thread
// included. The summary gives min and median per writer and the ratios of
// the minima.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "export/export_control.h"
#include "export/export_result.h"
#include "tests/support/temp_folder.h"

namespace telvane::bench {

namespace fs = std::filesystem;

// A scratch folder for the outputs, removed when the program exits.
inline const fs::path& ScratchFolder() {
  static const TempFolder folder("telvane-export-bench");
  if (folder.Path.empty()) std::exit(1);
  return folder.Path;
}

inline double ProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Writes a file of size bytes in 1 MiB writes beside the outputs and
// deletes it: the page cache has given and taken back as many pages before
// every timed writer.
inline void WarmPageCache(std::uintmax_t size) {
  const fs::path path = ScratchFolder() / "warm-up";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  static const std::vector<char> chunk(1 << 20, 'w');
  for (std::uintmax_t left = size; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(left, chunk.size()));
    std::fwrite(chunk.data(), 1, n, file);
    left -= n;
  }
  std::fclose(file);
  fs::remove(path);
}

struct TimedWriter {
  std::string Name;
  // Writes the output to path.
  std::function<Result<>(const std::string& path)> Write;
};

struct Sample {
  double Wall = 0;       // seconds
  double Processor = 0;  // seconds, every thread
};

inline std::map<std::string, std::vector<Sample>>& Samples() {
  static std::map<std::string, std::vector<Sample>> samples;
  return samples;
}

// The writers RegisterRounds compares.
inline std::vector<std::string>& ComparedWriters() {
  static std::vector<std::string> names;
  return names;
}

inline int Rounds() {
  const char* text = std::getenv("TELVANE_BENCH_ROUNDS");
  const int rounds = text != nullptr ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 5;
}

// Registers rounds x writers benchmarks, writer after writer within a
// round. outputSize is the size every writer's file has.
inline void RegisterRounds(const std::vector<TimedWriter>& writers, std::uintmax_t outputSize) {
  for (const TimedWriter& writer : writers) ComparedWriters().push_back(writer.Name);
  for (int round = 0; round < Rounds(); ++round) {
    for (const TimedWriter& writer : writers) {
      const std::string name = writer.Name + "/round:" + std::to_string(round);
      benchmark::RegisterBenchmark(
          name.c_str(),
          [writer, outputSize](benchmark::State& state) {
            const std::string path = (ScratchFolder() / (writer.Name + ".out")).string();
            for (auto _ : state) {
              fs::remove(path);
              WarmPageCache(outputSize);
              const double processorBefore = ProcessorSeconds();
              const auto start = std::chrono::steady_clock::now();
              const Result<> written = writer.Write(path);
              const auto end = std::chrono::steady_clock::now();
              const double processor = ProcessorSeconds() - processorBefore;
              if (!written.Ok) {
                state.SkipWithError(written.Error.c_str());
                break;
              }
              const double wall = std::chrono::duration<double>(end - start).count();
              state.SetIterationTime(wall);
              state.counters["cpu_ms"] = processor * 1e3;
              Samples()[writer.Name].push_back({wall, processor});
            }
            fs::remove(path);
          })
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Min and median of every writer, and how many times faster `product` is
// than each other writer, from the minima of wall time.
inline void PrintSummary(const std::string& product) {
  std::printf("\n%-28s %10s %10s %12s %12s   (%d rounds, ms)\n", "writer", "wall min", "wall med",
              "cpu min", "cpu med", Rounds());
  double productMin = 0;
  for (const auto& [name, samples] : Samples()) {
    std::vector<double> wall, processor;
    for (const Sample& s : samples) {
      wall.push_back(s.Wall * 1e3);
      processor.push_back(s.Processor * 1e3);
    }
    if (wall.empty()) continue;
    const double wallMin = *std::min_element(wall.begin(), wall.end());
    if (name == product) productMin = wallMin;
    std::printf("%-28s %10.1f %10.1f %12.1f %12.1f\n", name.c_str(), wallMin, Median(wall),
                *std::min_element(processor.begin(), processor.end()), Median(processor));
  }
  for (const std::string& name : ComparedWriters()) {
    const std::vector<Sample>& samples = Samples()[name];
    if (name == product || samples.empty() || productMin <= 0) continue;
    double wallMin = samples.front().Wall;
    for (const Sample& s : samples) wallMin = std::min(wallMin, s.Wall);
    std::printf("%s is %.1fx faster than %s (min of rounds)\n", product.c_str(),
                wallMin * 1e3 / productMin, name.c_str());
  }
  std::fflush(stdout);
}

// Runs the registered rounds and prints the summary.
inline int RunRounds(int argc, char** argv, const std::string& product) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary(product);
  return 0;
}

}  // namespace telvane::bench

namespace telvane::bench {

// How long an export takes to return after Cancel, set once a quarter of
// its samples are done; recorded as the writer "<name> cancel latency" (its
// processor time is that of the whole run). The run fails if the export did
// not report the cancel or left a file.
inline void RegisterCancelRounds(
    const std::string& name, std::uint64_t samples,
    std::function<Result<Exported>(const std::string& path, ExportControl* control)> run) {
  const std::string writer = name + " cancel latency";
  for (int round = 0; round < Rounds(); ++round) {
    const std::string title = writer + "/round:" + std::to_string(round);
    benchmark::RegisterBenchmark(
        title.c_str(),
        [writer, samples, run](benchmark::State& state) {
          const std::string path = (ScratchFolder() / "cancelled.out").string();
          for (auto _ : state) {
            ExportControl control;
            Result<Exported> result = Exported{};
            const double processorBefore = ProcessorSeconds();
            std::thread exporter([&] { result = run(path, &control); });
            while (control.SamplesDone.load() < samples / 4) std::this_thread::yield();
            const auto cancelled = std::chrono::steady_clock::now();
            control.Cancel = true;
            exporter.join();
            const auto end = std::chrono::steady_clock::now();
            const double latency = std::chrono::duration<double>(end - cancelled).count();
            state.SetIterationTime(latency);
            if (!result.Cancelled || fs::exists(path) ||
                std::distance(fs::directory_iterator(ScratchFolder()), {}) != 0) {
              state.SkipWithError("the cancelled export did not report it or left a file");
              break;
            }
            Samples()[writer].push_back({latency, ProcessorSeconds() - processorBefore});
          }
        })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace telvane::bench
