#!/usr/bin/env bash
# The "Takes" window, opened from the "Window" menu: it lists the takes of
# the recordings folder (and one recorded meanwhile), opens one into
# Playback, and deletes one only after its confirmation.
# Usage: takes_window.sh <telvane> <artifacts-dir>
set -euo pipefail
source "$(dirname "$0")/lib_xvfb.sh"
source "$(dirname "$0")/lib_playback.sh"
begin_test "$1" "$2/takes_window"
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png

takes="$XDG_DATA_HOME/telvane/recordings"
mkdir -p "$takes"
"$app" record --seconds 0.5 --out "$takes/first.telvane" >/dev/null 2>&1 || fail "record failed"
"$app" record --seconds 1 --out "$takes/second.telvane" >/dev/null 2>&1 || fail "record failed"
echo "not a take" >"$takes/broken.telvane"

report="$work/layout.json"
TELVANE_LAYOUT_REPORT="$report" "$app" >"$artifacts/stdout.txt" 2>"$artifacts/stderr.txt" &
APP_PID=$!
win="$(wait_window Telvane 30)"
wait_file "$report" 30 || fail "no layout report"
read -r -a BACKGROUND <<<"$(background_point "$report")"

# "Window" > "Takes": the menu's rows, in the order of the default layout,
# start below the menu bar; "Takes" is the eighth.
press 25 9
row=$(/usr/bin/python3 -c 'print(round(19 + 8 + 7 * 17 + 6))')
press 40 "$row"
fresh_report
screenshot "$artifacts/takes_listed.png"
texts=$(window_texts "$report" Takes)
grep -xF "first" >/dev/null <<<"$texts" || fail "the Takes window does not list first: $texts"
grep -xF "second" >/dev/null <<<"$texts" || fail "the Takes window does not list second: $texts"
grep -xF "91" >/dev/null <<<"$texts" || fail "no sample count 91 for second: $texts"

# The rows are newest first: "second" is the first row. Open it.
read -r -a OPEN <<<"$(item_centre "$report" Takes Open)"
click "${OPEN[@]}"
fresh_report
window_texts "$report" Playback | grep -x "Opened .*/second.telvane" >/dev/null ||
  fail "the take did not open: $(window_texts "$report" Playback)"

# Delete asks first; "Keep" keeps the file, "Delete" removes it.
read -r -a DELETE <<<"$(item_centre "$report" Takes Delete)"
click "${DELETE[@]}"
fresh_report
screenshot "$artifacts/takes_confirm.png"
read -r -a KEEP <<<"$(item_centre "$report" "Delete take?" Keep)"
click "${KEEP[@]}"
[ -f "$takes/second.telvane" ] || fail "the take went without a confirmation"
click "${DELETE[@]}"
fresh_report
read -r -a CONFIRM <<<"$(item_centre "$report" "Delete take?" Delete)"
click "${CONFIRM[@]}"
for _ in $(seq 1 50); do [ -f "$takes/second.telvane" ] || break; sleep 0.1; done
[ ! -f "$takes/second.telvane" ] || fail "the confirmed delete left the take"
fresh_report
screenshot "$artifacts/takes_deleted.png"
texts=$(window_texts "$report" Takes)
! grep -xF "second" >/dev/null <<<"$texts" || fail "the deleted take is still listed"
[ -f "$takes/first.telvane" ] || fail "the other take went too"

# A take that cannot be read shows why, whole.
/usr/bin/python3 - "$report" <<'PY' || fail "the broken take's reason is cut off"
import json, sys
items = [i for i in json.load(open(sys.argv[1]))["items"] if i["window"] == "Takes"]
reasons = [i for i in items if "not a Telvane recording" in i["label"]]
if len(reasons) != 1 or reasons[0]["clipped"]:
    sys.exit(f"reasons: {reasons}")
PY

# The take being recorded is listed as "recording", its samples growing.
press "${BACKGROUND[@]}"
xdotool keydown r sleep 0.005 keyup r
samples=()
for _ in $(seq 1 40); do
  fresh_report
  row=$(window_texts "$report" Takes | grep -x -B4 recording || true)
  if [ -n "$row" ]; then samples+=("$(sed -n 2p <<<"$row")"); fi
  [ "${#samples[@]}" -ge 2 ] && [ "${samples[-1]}" != "${samples[0]}" ] && break
  sleep 0.3
done
screenshot "$artifacts/takes_recording.png"
[ "${#samples[@]}" -ge 2 ] || fail "no row says recording: $(window_texts "$report" Takes)"
[ "${samples[-1]}" -gt "${samples[0]}" ] || fail "the recording row does not grow: ${samples[*]}"
xdotool keydown r sleep 0.005 keyup r

close_window "$win"
wait_exit "$APP_PID" 20 || fail "the program did not end when its window closed"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "PASS"
