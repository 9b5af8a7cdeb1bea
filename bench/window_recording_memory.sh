#!/usr/bin/env bash
# Resident memory of a recording made in the window: the full-body scenario
# at 1000 Hz, recorded for 75 seconds. Per round it reports the program's
# resident memory at seconds 25 and 75 of the recording and the growth
# between them, and checks that the take holds every point of the capture
# grid; with "busy" as the third argument two spinning processes of normal
# priority run beside it. At the end: the minimum and the median growth.
#
# Usage: bash bench/window_recording_memory.sh <path-to-telvane> [rounds] [busy]
# Goal: at most 40 MB of growth from second 25 to 75, every grid point kept.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../tests/e2e/lib_xvfb.sh"
source "$here/../tests/e2e/lib_playback.sh"

rounds="${2:-1}"
busy="${3:-}"
begin_test "${1:?usage: window_recording_memory.sh <telvane> [rounds] [busy]}" "$(mktemp -d)"
export TELVANE_SCENARIO="$here/../runtime/virtual/scenarios/full-body.json"
SPINNERS=()
cleanup_spinners() {
  local pid
  for pid in "${SPINNERS[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap 'cleanup_spinners; stop_xvfb; rm -rf "$work"' EXIT

resident_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

growths=()
for round in $(seq 1 "$rounds"); do
  report="$work/layout.json"
  rm -f "$report"
  TELVANE_LAYOUT_REPORT="$report" "$app" --rate 1000 >"$work/stdout.txt" 2>"$work/stderr.txt" &
  APP_PID=$!
  win="$(wait_window Telvane 30)"
  wait_file "$report" 30 || fail "no layout report"
  read -r -a RECORD <<<"$(item_centre "$report" Playback Record)"
  read -r -a BACKGROUND <<<"$(background_point "$report")"
  if [ "$busy" = busy ]; then
    for _ in 1 2; do
      (while :; do :; done) &
      SPINNERS+=($!)
    done
  fi
  click "${RECORD[@]}"
  wait_record_lit yes
  started=$(date +%s.%N)
  sleep_until() { sleep "$(awk -v s="$started" -v t="$1" -v n="$(date +%s.%N)" \
    'BEGIN { d = s + t - n; print (d > 0 ? d : 0) }')"; }
  sleep_until 25
  at25=$(resident_kib "$APP_PID")
  sleep_until 75
  at75=$(resident_kib "$APP_PID")
  cleanup_spinners
  SPINNERS=()
  click "${RECORD[@]}"
  wait_record_lit no
  close_window "$win"
  wait_exit "$APP_PID" 60 || fail "the program did not end"
  APP_PID=""
  take=$(ls -t "$XDG_DATA_HOME"/telvane/recordings/*.telvane | head -n 1)
  grid=$(/usr/bin/python3 "$here/../tests/e2e/take_grid_check.py" "$take" 1000) ||
    fail "round $round: the take misses grid points: $grid"
  growth=$(((at75 - at25) / 1024))
  echo "round $round: resident ${at25} KiB at 25 s, ${at75} KiB at 75 s, growth ${growth} MiB;" \
    "take: $grid"
  growths+=("$growth")
  rm -f "$take"
done
printf '%s\n' "${growths[@]}" | sort -n | awk '{ v[NR] = $1 } END {
  printf "growth from 25 s to 75 s: min %d MiB, median %d MiB over %d rounds\n",
    v[1], v[int((NR + 1) / 2)], NR }'
