#!/usr/bin/env bash
# "telvane record" with no display: a timed take, a take ended by SIGINT and
# a take killed with SIGKILL all open and export; the killed one holds all but
# at most the last half second. Also: it never replaces an existing file.
# Usage: record_command.sh <telvane> <artifacts-dir>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
app=$(realpath "$1")
artifacts=$(realpath -m "${2:-.}")/record_command
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
source "$here/../support/run_private.sh"
use_private_folders "$work"
unset DISPLAY WAYLAND_DISPLAY TELVANE_SCENARIO

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
check() { /usr/bin/python3 "$here/take_check.py" "$1"; }

# 1. Timed: the grid's points 0 to 135 at the headset's 90 Hz, complete on
# disk, exportable.
"$app" record --seconds 1.5 --out timed.telvane >"$artifacts/timed.out" 2>"$artifacts/timed.err" ||
  fail "record --seconds failed: $(cat "$artifacts/timed.err")"
read -r count last <<<"$(check timed.telvane)"
[ "$count" -eq 136 ] || fail "1.5 s gave $count samples"
[ ! -s timed.telvane-wal ] || fail "the write-ahead log was left beside the take"
[ "$(cat "$artifacts/timed.out")" = "Recorded 136 samples (1.50 s) to timed.telvane" ] ||
  fail "record says: $(cat "$artifacts/timed.out")"
"$app" export timed.telvane --csv timed.csv --dae timed.dae >"$artifacts/export.out" \
  2>"$artifacts/export.err" || fail "export failed: $(cat "$artifacts/export.err")"
[ "$(wc -l <timed.csv)" -eq $((count + 1)) ] || fail "CSV lines do not match $count samples"
[ ! -s "$artifacts/export.err" ] || fail "export wrote to stderr when it is not a terminal"
printf 'Exported 136 samples to timed.csv\nExported 136 samples to timed.dae\n' |
  cmp -s - "$artifacts/export.out" || fail "export says: $(cat "$artifacts/export.out")"

# An existing export file is replaced only with --force.
before=$(sha256sum timed.csv)
code=0
"$app" export timed.telvane --csv timed.csv 2>"$artifacts/again.err" >/dev/null || code=$?
[ "$code" -eq 1 ] || fail "export over an existing file exited $code"
[ "$(cat "$artifacts/again.err")" = "telvane: CSV export refused: timed.csv: the file exists (--force replaces it)" ] ||
  fail "unexpected message: $(cat "$artifacts/again.err")"
[ "$(sha256sum timed.csv)" = "$before" ] || fail "the refused export changed the file"
"$app" export timed.telvane --csv timed.csv --force >/dev/null 2>"$artifacts/forced.err" ||
  fail "export --force failed: $(cat "$artifacts/forced.err")"

# A flag given twice, a folder given as a take, and the version.
code=0
"$app" export timed.telvane --csv a.csv --csv b.csv 2>"$artifacts/twice.err" || code=$?
[ "$code" -eq 2 ] || fail "a repeated flag exited $code"
grep -qx "telvane: --csv is given more than once" "$artifacts/twice.err" ||
  fail "unexpected message: $(cat "$artifacts/twice.err")"
mkdir folder.telvane
code=0
"$app" export folder.telvane --csv folder.csv 2>"$artifacts/folder.err" || code=$?
[ "$code" -eq 1 ] || fail "exporting a folder exited $code"
grep -qx "telvane: folder.telvane is a directory, not a take file" "$artifacts/folder.err" ||
  fail "unexpected message: $(cat "$artifacts/folder.err")"
code=0
"$app" record --seconds 1 --out folder.telvane 2>"$artifacts/record-folder.err" || code=$?
[ "$code" -eq 1 ] || fail "recording into a folder exited $code"
grep -q "folder.telvane is a directory" "$artifacts/record-folder.err" ||
  fail "unexpected message: $(cat "$artifacts/record-folder.err")"
[ "$("$app" --version)" = "telvane 0.1.0" ] || fail "--version says: $("$app" --version)"

# 2. An existing file is never replaced.
before=$(sha256sum timed.telvane)
if "$app" record --seconds 1 --out timed.telvane 2>"$artifacts/exists.err"; then
  fail "record replaced an existing file"
fi
grep -q "File exists" "$artifacts/exists.err" || fail "no reason given: $(cat "$artifacts/exists.err")"
[ "$(sha256sum timed.telvane)" = "$before" ] || fail "the existing take changed"

# 3. SIGINT ends the take normally. Started as a job of its own, as from a
# terminal: a shell without job control starts background commands with
# SIGINT ignored, and record keeps a signal that was ignored (as under nohup).
set -m
"$app" record --out interrupted.telvane 2>"$artifacts/int.err" &
pid=$!
set +m
sleep 2
kill -INT "$pid"
code=0
wait "$pid" || code=$?
[ "$code" -eq 0 ] || fail "record ended by SIGINT exited $code: $(cat "$artifacts/int.err")"
grep -qx "Recording to interrupted.telvane; press Ctrl+C (or send SIGTERM) to stop" \
  "$artifacts/int.err" || fail "record does not say how to stop: $(cat "$artifacts/int.err")"
read -r count last <<<"$(check interrupted.telvane)"
[ "$count" -gt 20 ] || fail "SIGINT take holds $count samples"

# 4. SIGKILL: the take opens and holds all but at most the last 0.5 s. Once
# the file shows a commit (time t0 on the take's clock, at wall time w0), the
# take at the kill holds at least t0 + (w1 - w0) seconds.
"$app" record --out killed.telvane 2>"$artifacts/kill.err" &
pid=$!
t0=""
for _ in $(seq 1 100); do
  if [ -f killed.telvane ] && out=$(check killed.telvane 2>/dev/null) && [ "${out%% *}" -gt 0 ]; then
    t0=${out##* }
    w0=$(date +%s.%N)
    break
  fi
  sleep 0.1
done
[ -n "$t0" ] || fail "no commit appeared in the take"
sleep 2.5
w1=$(date +%s.%N)
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
read -r count last <<<"$(check killed.telvane)"
echo "killed take: $count samples, last at $last s; at least $t0 + ($w1 - $w0) s were recorded"
awk -v last="$last" -v t0="$t0" -v w0="$w0" -v w1="$w1" \
  'BEGIN { exit !(last >= t0 + (w1 - w0) - 0.5) }' ||
  fail "the killed take lost more than 0.5 s (last sample at $last s)"
"$app" export killed.telvane --csv killed.csv 2>"$artifacts/killed-export.err" ||
  fail "the killed take does not export: $(cat "$artifacts/killed-export.err")"
[ "$(wc -l <killed.csv)" -eq $((count + 1)) ] || fail "killed take exported wrong line count"

# 5. Files that are not takes: one line on stderr, non-zero exit.
echo "not a take" >foreign.telvane
if "$app" export foreign.telvane --csv foreign.csv 2>"$artifacts/foreign.err"; then
  fail "exporting a foreign file succeeded"
fi
[ "$(cat "$artifacts/foreign.err")" = "telvane: foreign.telvane is not a Telvane recording" ] ||
  fail "unexpected message: $(cat "$artifacts/foreign.err")"
[ ! -e foreign.csv ] || fail "an export was written from a foreign file"
echo "record command: all checks passed"
