#!/usr/bin/env bash
# Processor time per frame of Telvane against Debian's own Dear ImGui
# SDL2/OpenGL3 example, built here from /usr/share/doc/libimgui-dev/examples
# against the same library. Both run at 1280x800 (the example with its demo
# window open), paced at 90 frames per second, one after the other under one
# Xvfb, for several alternating rounds. Per run it reports the processor time
# (user + system, all threads) of the program per frame and that of the X
# server in the same span; at the end the minimum and the median of each and
# the ratio Telvane / example.
#
# Usage: bash bench/imgui_example_compare.sh <path-to-telvane> [rounds] [seconds]
# Telvane starts in an empty directory (its first-start layout) unless
# TELVANE_INI names a window settings file to start it with.
# Goal: Telvane's median at most 1.15 times the example's. The machine's
# other load shows in the figures: compare minimums when it is busy.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../tests/e2e/lib_xvfb.sh"

app=$(realpath "${1:?usage: imgui_example_compare.sh <telvane> [rounds] [seconds]}")
rounds="${2:-5}"
seconds="${3:-6}"
examples=/usr/share/doc/libimgui-dev/examples
work=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$work"' EXIT

# The example as shipped, changed in three places only: the window is
# 1280x800, each frame is followed by the same 90 Hz pacing Telvane uses
# without a vertical blank, and the frame count and span are written at exit
# in Telvane's frame statistics format.
cat >"$work/pacing.h" <<'CPP'
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
namespace bench_pacing {
using Clock = std::chrono::steady_clock;
struct Stats {
  long long Frames = 0;
  Clock::time_point First{}, Last{}, Next{};
  ~Stats() {
    const char* path = std::getenv("EXAMPLE_FRAME_STATS");
    if (path == nullptr) return;
    if (std::FILE* f = std::fopen(path, "w")) {
      std::fprintf(f, "frames %lld\nseconds %.6f\n", Frames,
                   std::chrono::duration<double>(Last - First).count());
      std::fclose(f);
    }
  }
};
inline Stats stats;
inline void PaceFrame() {
  constexpr auto period = std::chrono::nanoseconds(1000000000 / 90);
  auto now = Clock::now();
  if (stats.Frames == 0 || now - stats.Next > period) stats.Next = now;
  stats.Next += period;
  std::this_thread::sleep_until(stats.Next);
  stats.Last = Clock::now();
  if (stats.Frames++ == 0) stats.First = stats.Last;
}
}  // namespace bench_pacing
CPP
sed -e 's/1280, 720/1280, 800/' \
    -e 's/SDL_GL_SwapWindow(window);/SDL_GL_SwapWindow(window); bench_pacing::PaceFrame();/' \
    "$examples/example_sdl_opengl3/main.cpp" >"$work/main.cpp"
grep -q 'bench_pacing::PaceFrame' "$work/main.cpp" || { echo "cannot patch the example" >&2; exit 1; }
grep -q '1280, 800' "$work/main.cpp" || { echo "cannot resize the example" >&2; exit 1; }
# shellcheck disable=SC2046
g++ -O2 -std=c++17 -include "$work/pacing.h" -o "$work/example" "$work/main.cpp" \
  -I/usr/include/imgui/backends $(pkg-config --cflags --libs imgui sdl2) -lGL -ldl
echo "built the example against $(pkg-config --modversion imgui 2>/dev/null || echo libimgui)"

start_xvfb
xvfb_pid="$XVFB_PID"

# Runs program $2 (kind $1: telvane or example) from an empty directory for
# $seconds after a second of warming up, and prints
# "kind program-ms-per-frame xserver-ms-per-frame frames-per-second".
measure() {
  local kind="$1" program="$2" title id pid cpu0 cpu1 x0 x1 dir stats
  dir="$work/run-$kind"
  rm -rf "$dir"
  mkdir -p "$dir"
  stats="$dir/stats"
  if [ "$kind" = telvane ]; then
    title=Telvane
    if [ -n "${TELVANE_INI:-}" ]; then cp "$TELVANE_INI" "$dir/imgui.ini"; fi
    (cd "$dir" && TELVANE_FRAME_STATS="$stats" exec "$program" >/dev/null 2>&1) &
  else
    title='Dear ImGui SDL2\+OpenGL3 example'  # a pattern: + escaped
    (cd "$dir" && EXAMPLE_FRAME_STATS="$stats" exec "$program" >/dev/null 2>&1) &
  fi
  pid=$!
  APP_PID=$pid
  id=$(wait_window "$title" 30) || { kill "$pid"; exit 1; }
  sleep 1
  cpu0=$(cpu_seconds "$pid")
  x0=$(cpu_seconds "$xvfb_pid")
  sleep "$seconds"
  cpu1=$(cpu_seconds "$pid")
  x1=$(cpu_seconds "$xvfb_pid")
  close_window "$id"
  wait_exit "$pid" 30 || { kill "$pid"; echo "$kind did not end" >&2; exit 1; }
  APP_PID=""
  awk -v k="$kind" -v c0="$cpu0" -v c1="$cpu1" -v x0="$x0" -v x1="$x1" -v s="$seconds" '
    $1 == "frames" { f = $2 } $1 == "seconds" { t = $2 }
    END { fps = (f - 1) / t; n = fps * s
          printf "%s %.3f %.3f %.1f\n", k, 1000 * (c1 - c0) / n, 1000 * (x1 - x0) / n, fps }' \
    "$stats"
}

results="$work/results"
: >"$results"
for round in $(seq 1 "$rounds"); do
  # Alternate which program goes first, so that neither always meets the
  # machine in the same state.
  if [ $((round % 2)) = 1 ]; then order="example telvane"; else order="telvane example"; fi
  for kind in $order; do
    if [ "$kind" = telvane ]; then program="$app"; else program="$work/example"; fi
    line=$(measure "$kind" "$program") || exit 1
    echo "round $round: $line"
    echo "$line" >>"$results"
  done
done

summary() {
  local kind="$1" column="$2"
  awk -v k="$kind" -v c="$column" '$1 == k { print $c }' "$results" | sort -g |
    awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "%.3f %.3f", v[1], m }'
}
read -r tmin tmed <<<"$(summary telvane 2)"
read -r emin emed <<<"$(summary example 2)"
read -r txmin txmed <<<"$(summary telvane 3)"
read -r exmin exmed <<<"$(summary example 3)"
echo
echo "processor ms per frame (min / median over $rounds rounds of ${seconds}s):"
echo "  telvane  program $tmin / $tmed   X server $txmin / $txmed"
echo "  example  program $emin / $emed   X server $exmin / $exmed"
awk -v a="$tmin" -v b="$emin" -v c="$tmed" -v d="$emed" \
  'BEGIN { printf "  ratio telvane/example: min %.2f, median %.2f (goal: at most 1.15)\n", a / b, c / d }'
