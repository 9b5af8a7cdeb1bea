#!/usr/bin/env bash
# Presses, right-clicks and drags every item of every window the layout report
# lists, in Live, while recording and in Playback: the program survives all of
# them. The transport buttons only change the mode between passes, and the
# buttons that open a dialog are left to the dialog tests.
# Usage: click_every_item.sh <telvane> <artifacts-dir>
set -euo pipefail
source "$(dirname "$0")/lib_xvfb.sh"
source "$(dirname "$0")/lib_playback.sh"
begin_test "$1" "$2/click_every_item"
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png

report="$work/layout.json"
TELVANE_LAYOUT_REPORT="$report" "$app" >"$artifacts/stdout.txt" 2>"$artifacts/stderr.txt" &
APP_PID=$!

win="$(wait_window Telvane 30)"
wait_file "$report" 30 || fail "no layout report"

fail() {
  screenshot "$artifacts/failure.png"
  echo "FAIL: $*" >&2
  tail -n 5 "$artifacts/stderr.txt" >&2 || true
  exit 1
}

alive() {
  kill -0 "$APP_PID" 2>/dev/null || fail "the program ended after $1"
}

# Prints "window<TAB>label<TAB>x<TAB>y" for every item to exercise.
items_to_click() {
  /usr/bin/python3 - "$report" <<'PY'
import json, sys
skip = {"Record", "Play", "Stop", "Pause", "Open", "Export CSV", "Export DAE", "Export glTF",
        "Export Table", "Export MCAP", "Export Markers", "Open Take", "Export"}
for item in json.load(open(sys.argv[1]))["items"]:
    if item["kind"] == "Button" and item["label"] in skip:
        continue
    if item["w"] < 1 or item["h"] < 1:
        continue
    x = round(item["x"] + item["w"] / 2)
    y = round(item["y"] + item["h"] / 2)
    print(f'{item["window"]}\t{item["label"]}\t{x}\t{y}')
PY
}

# Every item: a press, a right click, and a drag to the right and back.
exercise_all() {
  local mode="$1" count=0 window label x y
  while IFS=$'\t' read -r window label x y; do
    xdotool mousemove --window "$win" "$x" "$y" click 1 click 3 \
      mousedown 1 mousemove_relative 40 0 mousemove_relative -- -80 0 mouseup 1 key Escape
    alive "$mode: '$label' in '$window'"
    count=$((count + 1))
  done < <(items_to_click)
  [ "$count" -gt 20 ] || fail "$mode: only $count items to exercise"
  press "${BACKGROUND[@]}"
  fresh_report  # frames drawn after every input
  alive "$mode"
  screenshot "$artifacts/$mode.png"
  echo "$mode: exercised $count items"
}

# A transport button where it stands now: a drag on a window's text moves
# the window.
click_transport() {
  local at
  fresh_report
  read -r -a at <<<"$(item_centre "$report" Playback "$1")"
  read -r -a BACKGROUND <<<"$(background_point "$report")"
  click "${at[@]}"
}

read -r -a BACKGROUND <<<"$(background_point "$report")"
wait_record_lit no

exercise_all live

click_transport Record
wait_record_lit yes
# The status bar says where the take goes, how large it is, and the rate
# achieved once measured.
sleep 1.5
fresh_report
status=$(window_texts "$report" "##StatusBar")
grep -Eq "Capture: [0-9.]+ of 90 Hz achieved.*Recording to [^ /]+\.telvane \([0-9.]+ [KM]?B\).*Missing samples: [0-9]+" \
  <<<"$status" || fail "while recording the status bar says: $status"
exercise_all recording
click_transport Stop
wait_record_lit no

click_transport Play
wait_lit Play yes
# What the recording does not hold is marked live (in each window the passes
# before have not collapsed; VR Object 0's note is in its tab, not shown).
collapsed=$(/usr/bin/python3 -c 'import json, sys
print("\n".join(w["name"] for w in json.load(open(sys.argv[1]))["windows"] if w["collapsed"]))' "$report")
for pair in "Room Layout|Live: the boundary and play area are not in the recording" \
  "Controllers|Live: the connections are not in the recording" \
  "Headset|Live, not in the recording: the runtime's version, HUD mode and render size"; do
  if grep -qxF "${pair%%|*}" <<<"$collapsed"; then continue; fi
  # grep reads every line: with pipefail a reader that stops early fails the pipe.
  window_texts "$report" "${pair%%|*}" | grep -xF "${pair#*|}" >/dev/null ||
    fail "in Playback, ${pair%%|*} does not say: ${pair#*|}; it holds: $(window_texts "$report" "${pair%%|*}" | head -n 3)"
done
exercise_all playback
click_transport Stop

close_window "$win"
wait_exit "$APP_PID" 20 || fail "the program did not end when its window closed"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
