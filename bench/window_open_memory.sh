#!/usr/bin/env bash
# Resident memory of the window 10 seconds after it opened a take: a take of
# 60 seconds at 1000 Hz with the full-body scenario, recorded first with
# `telvane record` (or the take given as the third argument). Per round it
# reports the program's resident memory then; at the end the minimum and the
# median.
#
# Usage: bash bench/window_open_memory.sh <path-to-telvane> [rounds] [take]
# Goal: at most 300 MB resident 10 s after opening.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../tests/e2e/lib_xvfb.sh"

rounds="${2:-3}"
begin_test "${1:?usage: window_open_memory.sh <telvane> [rounds] [take]}" "$(mktemp -d)"
take="${3:-}"
if [ -z "$take" ]; then
  take="$work/full-body.telvane"
  TELVANE_SCENARIO="$here/../runtime/virtual/scenarios/full-body.json" \
    "$app" record --rate 1000 --seconds 60 --out "$take" >/dev/null
fi
take=$(realpath "$take")
echo "take: $take ($(du -m "$take" | cut -f1) MB)"

resident_mib() { awk '/^VmRSS:/ { print int($2 / 1024) }' "/proc/$1/status"; }

residents=()
for round in $(seq 1 "$rounds"); do
  "$app" --open "$take" >"$work/stdout.txt" 2>"$work/stderr.txt" &
  APP_PID=$!
  win="$(wait_window Telvane 30)"
  sleep 10
  resident=$(resident_mib "$APP_PID")
  close_window "$win"
  wait_exit "$APP_PID" 60 || fail "the program did not end"
  APP_PID=""
  echo "round $round: ${resident} MiB resident 10 s after opening"
  residents+=("$resident")
done
printf '%s\n' "${residents[@]}" | sort -n | awk '{ v[NR] = $1 } END {
  printf "resident 10 s after opening: min %d MiB, median %d MiB over %d rounds\n",
    v[1], v[int((NR + 1) / 2)], NR }'
