#!/usr/bin/env bash
# The real program on the OpenXR test runtime, whose remote driver a feeder
# drives with a head walking a circle (0.5 m radius, 1.6 m up): records a few
# seconds, exports CSV and COLLADA through the save dialog, and checks that
# the exported head track lies on the fed circle. Run through run_isolated.sh.
# Usage: e2e_record_export.sh <telvane> <artifacts-dir> <feeder>
set -euo pipefail
source "$(dirname "$0")/../e2e/lib_xvfb.sh"
source "$(dirname "$0")/../e2e/lib_playback.sh"
feeder_program=$(realpath "$3")
begin_test "$1" "$2/openxr_record_export"
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png

CSV="$work/take.csv"
DAE="$work/take.dae"

report="$work/layout.json"
TELVANE_LAYOUT_REPORT="$report" "$app" --runtime=openxr >"$artifacts/stdout.txt" 2>"$artifacts/stderr.txt" &
APP_PID=$!
"$feeder_program" 30 >"$artifacts/feeder.txt" 2>&1 &
FEEDER_PID=$!
trap 'kill "$FEEDER_PID" 2>/dev/null || true; stop_xvfb; rm -rf "$work"' EXIT

win="$(wait_window Telvane 60)"
wait_file "$report" 60 || fail "no layout report"
read -r -a RECORD <<<"$(item_centre "$report" Playback Record)"
read -r -a STOP <<<"$(item_centre "$report" Playback Stop)"
read -r -a BACKGROUND <<<"$(background_point "$report")"

fail() {
  screenshot "$artifacts/failure.png"
  echo "$1" >&2
  exit 1
}

# Types a destination into the save dialog and waits for the file.
save_as() {
  local out="$1" dialog
  dialog="$(wait_window "Select destination for export" 30)" || fail "no save dialog"
  sleep 1
  xdotool windowfocus --sync "$dialog"
  xdotool mousemove --window "$dialog" 200 20
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 10 "$out"
  sleep 0.3
  xdotool key Return
  for _ in $(seq 1 100); do
    if [ -s "$out" ]; then break; fi
    sleep 0.2
  done
  sleep 1
  [ -s "$out" ] || fail "no export at $out"
}

wait_record_lit no  # the window is drawn
screenshot "$artifacts/1-start.png"

# The link explains itself: the version is labelled as OpenXR's, the HUD mode
# it cannot set is disabled with a note, an unreported serial says so.
/usr/bin/python3 - "$report" <<'PY' || fail "the Headset window does not explain the OpenXR link"
import json, sys
items = json.load(open(sys.argv[1]))["items"]
def find(window, kind, label):
    for item in items:
        if item["window"] == window and item["kind"] == kind and item["label"] == label:
            return item
    return None
problems = []
if find("Headset", "LabelText", "OpenXR Runtime") is None:
    problems.append("no \"OpenXR Runtime\" version line")
if find("Headset", "LabelText", "LIBOVRRT Version") is not None:
    problems.append("the virtual headset's version label is shown")
combo = find("Headset", "Combo", "Hud Mode")
if combo is None or combo["enabled"]:
    problems.append(f"the Hud Mode combo is not disabled: {combo}")
if find("Headset", "Text", "The OpenXR link has no performance HUD to set") is None:
    problems.append("no note on the HUD mode")
serial = find("Headset", "LabelText", "Serial")
if serial is None or serial["value"] != "(not reported by the runtime)":
    problems.append(f"the serial line is {serial}")
status = [i["label"] for i in items if i["window"] == "##StatusBar"]
if not status or not status[0].startswith("Runtime: OpenXR: "):
    problems.append(f"the status bar says {status}")
print("\n".join(problems), file=sys.stderr)
sys.exit(1 if problems else 0)
PY
click "${RECORD[@]}"
wait_record_lit yes
sleep 3
screenshot "$artifacts/2-recording.png"
click "${STOP[@]}"
wait_record_lit no
screenshot "$artifacts/3-stopped.png"
# The take is read back from disk and the slider comes under the strip: a
# fresh layout report, read once that has settled, shows where the exports
# are.
sleep 1
fresh_report
read -r -a EXPORT_CSV <<<"$(item_centre "$report" Playback "Export CSV")"
press "${EXPORT_CSV[@]}"
save_as "$CSV"
cp "$CSV" "$artifacts/take.csv"
press "${BACKGROUND[@]}"
# The export's line, above the buttons, has moved them down.
fresh_report
read -r -a EXPORT_DAE <<<"$(item_centre "$report" Playback "Export DAE")"
press "${EXPORT_DAE[@]}"
save_as "$DAE"
cp "$DAE" "$artifacts/take.dae"
screenshot "$artifacts/4-exported.png"

kill -0 "$APP_PID" 2>/dev/null || fail "the program ended"
if grep -q "lacks\|was lost" "$artifacts/stderr.txt"; then
  fail "the runtime link failed: $(cat "$artifacts/stderr.txt")"
fi

# Every recorded head position lies on the fed circle, and the recording
# went a good way round it (the head moved, the track is not one point).
lines="$(wc -l <"$CSV")"
[ "$lines" -gt 60 ] || fail "only $lines lines for three seconds of recording"
tr -d '\r' <"$CSV" | awk -F, 'NR > 1 {
    x = $23; y = $24; z = $25; w = $26
    r = sqrt(x * x + z * z)
    if (r < 0.499 || r > 0.501 || y < 1.5999 || y > 1.6001 || w < 0.9999) {
      print "line " NR ": head at " x ", " y ", " z " (w " w ") is off the fed circle"; bad = 1; exit 1
    }
    if (NR == 2 || x < minx) minx = x
    if (NR == 2 || x > maxx) maxx = x
  }
  END { if (bad) exit 1; if (maxx - minx < 0.2) { print "the head hardly moved: x from " minx " to " maxx; exit 1 } }' ||
  fail "the exported head track does not follow the feeder"

xmllint --noout "$DAE" || fail "the COLLADA export is not well-formed XML"
grep -q '<animation' "$DAE" || fail "the COLLADA export holds no animation"
# Closing the window ends the program normally, the runtime let go at exit.
close_window "$win"
wait_exit "$APP_PID" 30 || fail "the program did not end after its window was closed"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after closing the window"
APP_PID=

echo "exported $lines CSV lines and $(wc -c <"$DAE") bytes of COLLADA"
