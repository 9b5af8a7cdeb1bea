#!/usr/bin/env bash
# A take recorded in the window is kept on disk while it is recorded: after
# SIGKILL in the middle of it, the take file opens and holds all but at most
# the last 0.5 s. Also: --open with a file that is not a take says so on
# stderr and the window still opens.
# Usage: take_kill_window.sh <telvane> <artifacts-dir>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib_xvfb.sh"
source "$here/lib_playback.sh"
begin_test "$1" "$2/take_kill_window"
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png

takes="$work/takes"

fail() {
  screenshot "$artifacts/failure.png" || true
  echo "FAIL: $*" >&2
  exit 1
}
check() { /usr/bin/python3 "$here/take_check.py" "$1"; }

# 1. --open with a foreign file.
echo "not a take" >"$work/foreign.telvane"
"$app" --open "$work/foreign.telvane" --recordings-dir "$takes" \
  >"$artifacts/open-stdout.txt" 2>"$artifacts/open-stderr.txt" &
APP_PID=$!
win="$(wait_window Telvane 30)" || fail "no window after --open of a foreign file"
close_window "$win"
wait_exit "$APP_PID" 30 || fail "the window did not close"
APP_PID=""
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after --open of a foreign file"
grep -qx "telvane: $work/foreign.telvane is not a Telvane recording" "$artifacts/open-stderr.txt" ||
  fail "no clear message: $(cat "$artifacts/open-stderr.txt")"

# 2. SIGKILL during a take.
report="$work/layout.json"
TELVANE_LAYOUT_REPORT="$report" "$app" --recordings-dir "$takes" \
  >"$artifacts/stdout.txt" 2>"$artifacts/stderr.txt" &
APP_PID=$!
win="$(wait_window Telvane 30)"
wait_file "$report" 30 || fail "no layout report"
# Where the program drew "Record" (client coordinates).
read -r -a RECORD <<<"$(item_centre "$report" Playback Record)"
press "${RECORD[@]}"
wait_record_lit yes

take=""
t0=""
for _ in $(seq 1 150); do
  take="$(ls "$takes"/*.telvane 2>/dev/null | head -n 1 || true)"
  if [ -n "$take" ] && out=$(check "$take" 2>/dev/null) && [ "${out%% *}" -gt 0 ]; then
    t0=${out##* }
    w0=$(date +%s.%N)
    break
  fi
  sleep 0.2
done
[ -n "$t0" ] || fail "no take with a commit appeared in $takes"
sleep 2.5
w1=$(date +%s.%N)
screenshot "$artifacts/recording.png"
kill -KILL "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
APP_PID=""
[[ "$(basename "$take")" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}-[0-9]{2}-[0-9]{2}Z\.telvane$ ]] ||
  fail "take not named by its start time: $take"
read -r count last <<<"$(check "$take")"
echo "killed take: $count samples, last at $last s; at least $t0 + ($w1 - $w0) s were recorded"
awk -v last="$last" -v t0="$t0" -v w0="$w0" -v w1="$w1" \
  'BEGIN { exit !(last >= t0 + (w1 - w0) - 0.5) }' ||
  fail "the killed take lost more than 0.5 s (last sample at $last s)"
"$app" export "$take" --csv "$work/killed.csv" 2>"$artifacts/export.err" ||
  fail "the killed take does not export: $(cat "$artifacts/export.err")"
echo "take kept through SIGKILL: $take"
