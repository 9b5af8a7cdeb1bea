#!/usr/bin/env bash
# Records about a second of the virtual headset, stops, exports the recording
# as CSV through the desktop's save dialog (typing the destination) and checks
# the file: its header line and that it holds the recorded frames.
# Usage: record_export_csv.sh <telvane> <artifacts-dir>
set -euo pipefail
APP="$(realpath "$1")"
ARTIFACTS="$2/record_export_csv"
source "$(dirname "$0")/lib_xvfb.sh"
mkdir -p "$ARTIFACTS"
rm -f "$ARTIFACTS"/*.png

# A fresh directory whose window settings file places "Playback" apart from
# the other windows (new windows all open at the same spot, where the later
# ones cover it), so its buttons are where this test expects them.
WORK="$(mktemp -d)"
printf '[Window][Playback]\nPos=700,60\nSize=400,200\nCollapsed=0\n\n' >"$WORK/imgui.ini"
OUT="$WORK/export dir/take one.csv"
mkdir -p "$(dirname "$OUT")"

start_xvfb
trap 'stop_xvfb; rm -rf "$WORK"' EXIT
cd "$WORK"
TELVANE_SCENARIO= "$APP" >"$ARTIFACTS/stdout.txt" 2>"$ARTIFACTS/stderr.txt" &
APP_PID=$!

win="$(wait_window Telvane 30)"
sleep 2

# Button centres in the main window's client area, from a screenshot of the
# window placed as above.
RECORD=(731 97)
STOP=(828 97)
EXPORT_CSV=(746 120)

click() {
  xdotool mousemove --window "$win" "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
  sleep 0.3
}

fail() {
  screenshot "$ARTIFACTS/failure.png"
  echo "$1" >&2
  exit 1
}

screenshot "$ARTIFACTS/1-start.png"
click "${RECORD[@]}"
sleep 1
screenshot "$ARTIFACTS/2-recording.png"
click "${STOP[@]}"
screenshot "$ARTIFACTS/3-stopped.png"
click "${EXPORT_CSV[@]}"

dialog="$(wait_window "Select destination for export" 30)" || fail "no save dialog"
sleep 1
xdotool windowfocus --sync "$dialog"
xdotool mousemove --window "$dialog" 200 20
screenshot "$ARTIFACTS/4-dialog.png"
# The name field of the save dialog has the focus; a full path goes there.
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 10 "$OUT"
sleep 0.3
screenshot "$ARTIFACTS/5-typed.png"
xdotool key Return

for _ in $(seq 1 100); do
  if [ -s "$OUT" ] && [ "$(wc -l <"$OUT")" -gt 30 ]; then break; fi
  sleep 0.2
done
[ -f "$OUT" ] || fail "no export at $OUT"
screenshot "$ARTIFACTS/6-exported.png"
cp "$OUT" "$ARTIFACTS/take.csv"

IFS= read -r header <"$OUT" || true
[ "${#header}" -eq 963 ] || fail "header is ${#header} characters with its CR, expected 963"
[ "${header: -1}" = $'\r' ] || fail "header does not end in CR LF"
[[ "$header" == Time,* ]] || fail "header does not start with Time: ${header:0:40}"
lines="$(wc -l <"$OUT")"
[ "$lines" -gt 30 ] || fail "only $lines lines for a second of recording"
echo "exported $lines lines to $OUT"
