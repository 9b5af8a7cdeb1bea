#!/usr/bin/env bash
# Records about a second of the virtual headset, stops, exports the recording
# as CSV through the desktop's save dialog (typing the destination) and checks
# the file: its header line, that it holds the recorded frames, and that the
# take kept on disk exports the very same file (every sample recorded kept).
# Usage: record_export_csv.sh <telvane> <artifacts-dir>
set -euo pipefail
source "$(dirname "$0")/lib_xvfb.sh"
source "$(dirname "$0")/lib_playback.sh"
begin_test "$1" "$2/record_export_csv"
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png

OUT="$work/export dir/take one.csv"
mkdir -p "$(dirname "$OUT")"

report="$work/layout.json"
TELVANE_LAYOUT_REPORT="$report" "$app" >"$artifacts/stdout.txt" 2>"$artifacts/stderr.txt" &
APP_PID=$!

win="$(wait_window Telvane 30)"
wait_file "$report" 30 || { echo "no layout report" >&2; exit 1; }

# Where the program drew the buttons (client coordinates) and a point of the
# background.
read -r -a RECORD <<<"$(item_centre "$report" Playback Record)"
read -r -a STOP <<<"$(item_centre "$report" Playback Stop)"
read -r -a BACKGROUND <<<"$(background_point "$report")"

fail() {
  screenshot "$artifacts/failure.png"
  echo "$1" >&2
  exit 1
}

wait_record_lit no  # the window is drawn
screenshot "$artifacts/1-start.png"
click "${RECORD[@]}"
wait_record_lit yes
sleep 1  # about a second of recording
screenshot "$artifacts/2-recording.png"
click "${STOP[@]}"
wait_record_lit no
screenshot "$artifacts/3-stopped.png"
# "Export CSV" shows once there is a recording: the report read last shows it.
read -r -a EXPORT_CSV <<<"$(item_centre "$report" Playback "Export CSV")"
press "${EXPORT_CSV[@]}"

dialog="$(wait_window "Select destination for export" 30)" || fail "no save dialog"
sleep 1  # pacing: the dialog lays out its name field after its window shows
xdotool windowfocus --sync "$dialog"
xdotool mousemove --window "$dialog" 200 20
screenshot "$artifacts/4-dialog.png"
# The name field of the save dialog has the focus; a full path goes there.
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 10 "$OUT"
sleep 0.3
screenshot "$artifacts/5-typed.png"
xdotool key Return

for _ in $(seq 1 100); do
  if [ -s "$OUT" ] && [ "$(wc -l <"$OUT")" -gt 30 ]; then break; fi
  sleep 0.2
done
[ -f "$OUT" ] || fail "no export at $OUT"
screenshot "$artifacts/6-exported.png"
cp "$OUT" "$artifacts/take.csv"

IFS= read -r header <"$OUT" || true
[ "${#header}" -eq 963 ] || fail "header is ${#header} characters with its CR, expected 963"
[ "${header: -1}" = $'\r' ] || fail "header does not end in CR LF"
[[ "$header" == Time,* ]] || fail "header does not start with Time: ${header:0:40}"
lines="$(wc -l <"$OUT")"
[ "$lines" -gt 30 ] || fail "only $lines lines for a second of recording"
# The recording just made: a few seconds whose first sample lies at grid
# time 0.
[ "$lines" -lt 100000 ] || fail "$lines lines: the recording was not made"
first_time="$(sed -n 2p "$OUT" | cut -d, -f1)"
awk -v t="$first_time" 'BEGIN { exit !(t == 0) }' ||
  fail "first sample's time is $first_time"
echo "exported $lines lines to $OUT"

# The take the window kept holds the same samples as the window's recording
# (read once the program has ended, so the take is complete).
close_window "$win"
wait_exit "$APP_PID" 20 || fail "the program did not end when its window closed"
takes=("$XDG_DATA_HOME"/telvane/recordings/*.telvane)
[ "${#takes[@]}" -eq 1 ] && [ -f "${takes[0]}" ] || fail "expected one take, found: ${takes[*]}"
"$app" export "${takes[0]}" --csv "$work/from-take.csv" >/dev/null 2>"$artifacts/export-stderr.txt" ||
  fail "telvane export of the take failed: $(cat "$artifacts/export-stderr.txt")"
cmp -s "$OUT" "$work/from-take.csv" ||
  fail "the take exports $(($(wc -l <"$work/from-take.csv") - 1)) samples, the window $((lines - 1))"
