#!/usr/bin/env bash
# Keys tapped for 5 ms (pressed and released between two frames) each count
# once, and none acts while the save dialog is open; Pause holds a playback
# only: Space while recording pauses nothing,
# and the markers dropped with M lie on the recording's own clock, in the
# take on disk and in its markers export.
# Usage: pause_and_key_taps.sh <telvane> <artifacts-dir>
set -euo pipefail
source "$(dirname "$0")/lib_xvfb.sh"
source "$(dirname "$0")/lib_playback.sh"
begin_test "$1" "$2/pause_and_key_taps"
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png

fail() {
  screenshot "$artifacts/failure.png"
  echo "FAIL: $*" >&2
  exit 1
}

report="$work/layout.json"
TELVANE_LAYOUT_REPORT="$report" "$app" >"$artifacts/stdout.txt" 2>"$artifacts/stderr.txt" &
APP_PID=$!
win="$(wait_window Telvane 30)"
wait_file "$report" 30 || fail "no layout report"
read -r -a BACKGROUND <<<"$(background_point "$report")"
# The keyboard goes to the main window: a click on its background.
press "${BACKGROUND[@]}"

# A key pressed and released 5 ms later, in one X request stream.
tap() { xdotool keydown "$1" sleep 0.005 keyup "$1"; }

# The value of the LabelText $1 of the Playback window in the report.
label_value() {
  /usr/bin/python3 - "$report" "$1" <<'PY'
import json, sys
for item in json.load(open(sys.argv[1]))["items"]:
    if item["window"] == "Playback" and item["kind"] == "LabelText" and item["label"] == sys.argv[2]:
        print(item["value"])
        sys.exit(0)
sys.exit(1)
PY
}

# Waits, reading fresh reports, until the Playback window's "Mode" reads $1.
wait_mode() {
  local mode="" i
  for i in $(seq 1 50); do
    fresh_report
    mode="$(label_value Mode || true)"
    if [ "$mode" = "$1" ]; then return 0; fi
    sleep 0.1
  done
  fail "the mode is \"$mode\", not \"$1\""
}

# Seconds recorded so far, from the "Recorded" line ("1.23s").
recorded() { fresh_report; label_value Recorded | tr -d s; }

# Waits until the Playback window lists $1 markers.
wait_markers() {
  local count=0 i
  for i in $(seq 1 50); do
    fresh_report
    count="$(window_texts "$report" Playback | grep -cE '^[0-9]+\.[0-9]{3} s$' || true)"
    if [ "$count" -ge "$1" ]; then break; fi
    sleep 0.1
  done
  [ "$count" -eq "$1" ] || fail "$count markers listed, expected $1"
}

[ "$(button_state "$report" Pause enabled)" = no ] || fail "Pause is offered in Live"

# Windows are opaque: inside the Playback window, below its last item and
# clear of its resize grips, the window's own colour and nothing of what lies
# under it.
screenshot "$artifacts/0-start.png"
read -r px py <<<"$(/usr/bin/python3 - "$report" <<'PY'
import json, sys
w = next(w for w in json.load(open(sys.argv[1]))["windows"] if w["name"] == "Playback")
print(round(w["x"]) + 24, round(w["y"] + w["h"]) - 12)
PY
)"
colour="$(pixel_at "$artifacts/0-start.png" $((100 + px)) $((100 + py)))"
[ "$colour" = "15,15,15" ] || fail "the Playback window is see-through: $colour at $px,$py"

# Space in Live with nothing recorded: still Live, and nothing carried over.
tap space
tap r
wait_mode Recording
[ "$(button_state "$report" Pause enabled)" = no ] || fail "Pause is offered while recording"

# Space taps while recording pause nothing; markers follow the recording's
# clock. Each marker's time is bracketed by "Recorded" read before the tap
# and after the marker is listed (shown to 0.01 s).
for _ in $(seq 1 50); do
  awk -v t="$(recorded)" 'BEGIN { exit !(t >= 0.5) }' && break
  sleep 0.1
done
brackets=()
for n in 1 2 3; do
  before="$(recorded)"
  tap m
  wait_markers "$n"
  after="$(label_value Recorded | tr -d s)"
  brackets+=("$before $after")
  tap space
  sleep 0.4
  [ "$(label_value Mode)" = Recording ] || fail "Space while recording: $(label_value Mode)"
done
screenshot "$artifacts/1-recording.png"
tap r
wait_mode Live

# In Playback each 5 ms Space tap pauses or resumes, F1 shows and hides the
# shortcuts.
tap space
wait_mode Playback
for state in "Playback, paused" Playback "Playback, paused"; do
  tap space
  wait_mode "$state"
done
[ "$(button_state "$report" Pause enabled)" = yes ] || fail "Pause is not offered while playing"
[ "$(button_state "$report" Pause lit)" = yes ] || fail "Pause is not lit while paused"
tap F1
for _ in $(seq 1 30); do
  fresh_report
  grep -q '"name": "Keyboard Shortcuts"' "$report" && break
  sleep 0.1
done
grep -q '"name": "Keyboard Shortcuts"' "$report" || fail "F1 did not show the shortcuts"
# The shortcuts window fits its texts whole.
/usr/bin/python3 - "$report" <<'PY' || fail "the shortcuts window cuts its text"
import json, sys
report = json.load(open(sys.argv[1]))
window = next(w for w in report["windows"] if w["name"] == "Keyboard Shortcuts")
items = [i for i in report["items"] if i["window"] == "Keyboard Shortcuts"]
cut = [i["label"] for i in items if i["clipped"]]
if window["contentClipped"] or cut or len(items) < 16:
    sys.exit(f"clipped: {window['contentClipped']}, items cut: {cut}, {len(items)} items")
PY
screenshot "$artifacts/2-paused-playback.png"
tap s
wait_mode Live

# While the save dialog is open the keys are not the main window's: R typed
# there records nothing.
read -r -a EXPORT_CSV <<<"$(item_centre "$report" Playback "Export CSV")"
press "${EXPORT_CSV[@]}"
dialog="$(wait_window "Select destination for export" 30)" || fail "no save dialog"
xdotool windowfocus --sync "$win"
tap r
sleep 0.5
fresh_report
[ "$(label_value Mode)" = Live ] || fail "R with the dialog open: $(label_value Mode)"
screenshot "$artifacts/3-dialog-open.png"
xdotool windowfocus --sync "$dialog"
xdotool key Escape
for _ in $(seq 1 100); do
  xdotool search --onlyvisible --name "^Select destination for export\$" >/dev/null 2>&1 || break
  sleep 0.1
done

close_window "$win"
wait_exit "$APP_PID" 20 || fail "the program did not end when its window closed"
takes=("$XDG_DATA_HOME"/telvane/recordings/*.telvane)
[ "${#takes[@]}" -eq 1 ] || fail "expected one take, found: ${takes[*]}"
"$app" export "${takes[0]}" --markers "$work/markers.csv" >/dev/null 2>"$artifacts/export.txt" ||
  fail "the markers export failed: $(cat "$artifacts/export.txt")"
cp "$work/markers.csv" "$artifacts/markers.csv"
# Unasked, the window writes nothing on standard output.
[ ! -s "$artifacts/stdout.txt" ] || fail "standard output: $(head -c 200 "$artifacts/stdout.txt")"
/usr/bin/python3 - "$work/markers.csv" "${brackets[@]}" <<'PY' || fail "markers off the recording clock"
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline="")))[1:]
brackets = [tuple(map(float, b.split())) for b in sys.argv[2:]]
if len(rows) != len(brackets):
    sys.exit(f"{len(rows)} markers in the take, {len(brackets)} dropped")
for (time, name), (before, after), n in zip(rows, brackets, range(1, 9)):
    if name != f"Marker {n}":
        sys.exit(f"marker {n} is named {name!r}")
    if not before - 0.005 <= float(time) <= after + 0.005:
        sys.exit(f"marker {n} at {time} s, dropped between {before} s and {after} s")
print("markers", rows, "within", brackets)
PY
echo "PASS"
