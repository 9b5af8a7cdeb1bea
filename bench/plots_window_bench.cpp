// Processor time of the Plots window per frame (the window's own calls, on
// the drawing thread): over a six-hour take at 90 Hz (1,944,000 samples) and
// a one-minute take in Playback, both whole, and live with capture at
// 1000 Hz over the last 10 s. Targets: 1 ms for the take, 0.3 ms live.
// Head and both hands, position and interval shown (the window's defaults);
// frames in rounds, the three views interleaved; min and median per frame.
// TELVANE_BENCH_ROUNDS sets the rounds (5).
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/export_bench_rounds.h"
#include "bench/six_hour_take.h"
#include "panels/plots_window.h"
#include "tests/support/imgui_harness.h"

namespace telvane {
namespace {

constexpr int kFramesPerRound = 100;

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Case {
  const char* Name;
  PlotsWindowState State;
  RecorderMode Mode;
  std::vector<double> Milliseconds;
};

int Main() {
  std::vector<TrackingSample> take = SixHourTake();
  Case cases[3] = {{"6 h take, 1944000 samples", {}, RecorderMode::Playback, {}},
                   {"1 min take, 5400 samples", {}, RecorderMode::Playback, {}},
                   {"live, 1000 Hz, last 10 s", {}, RecorderMode::Live, {}}};
  cases[0].State.Recording = std::make_shared<const PlotSeries>(BuildPlotSeries(take, {}));
  cases[1].State.Recording = std::make_shared<const PlotSeries>(
      BuildPlotSeries(std::span<const TrackingSample>(take).first(5400), {}));
  take = {};
  for (Case& c : cases) c.State.Show = true;
  // Live: a minute of samples at 1000 Hz, as the capture would feed them.
  PlotsWindowState& live = cases[2].State;
  const std::vector<TrackingSample> minute = SixHourTake();
  for (int i = 0; i < 60000; ++i) {
    live.LiveClock = i * 0.001;
    AppendPlotSample(live.Live, minute[static_cast<std::size_t>(i)], live.LiveClock,
                     live.LiveClock - 60.0);
  }

  ImGuiHarness harness;
  StartHarness(harness);
  float playbackTime = 100.0f;
  for (int round = 0; round < bench::Rounds(); ++round) {
    for (Case& c : cases) {
      for (int frame = 0; frame < kFramesPerRound; ++frame) {
        RunFrame(harness, [&] {
          const double before = ThreadSeconds();
          DrawPlotsWindow(c.State, c.Mode, playbackTime);
          c.Milliseconds.push_back((ThreadSeconds() - before) * 1e3);
        });
      }
    }
  }
  StopHarness(harness);
  std::printf("%-28s %10s %10s   (ms of processor time per frame, %d rounds x %d frames)\n",
              "Plots window", "min", "median", bench::Rounds(), kFramesPerRound);
  for (Case& c : cases) {
    std::printf("%-28s %10.3f %10.3f\n", c.Name,
                *std::min_element(c.Milliseconds.begin(), c.Milliseconds.end()),
                bench::Median(c.Milliseconds));
  }
  return 0;
}

}  // namespace
}  // namespace telvane

int main() { return telvane::Main(); }
