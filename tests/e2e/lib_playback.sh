# Helpers for end-to-end tests that drive the Playback window with the mouse.
# Sourced after lib_xvfb.sh; the caller sets win (the main window), report
# (the program's layout report, TELVANE_LAYOUT_REPORT) and BACKGROUND (a point
# of the empty background), and defines fail.

# Prints the state $3 ("lit" or "enabled": yes or no) of the button labelled
# $2 in the Playback window, from the layout report $1.
button_state() {
  /usr/bin/python3 - "$1" "$2" "$3" <<'PY'
import json, sys
report, label, state = sys.argv[1:4]
for item in json.load(open(report))["items"]:
    if item["window"] == "Playback" and item["kind"] == "Button" and item["label"] == label:
        print("yes" if item[state] else "no")
        sys.exit(0)
sys.exit(f"no button {label!r} in the Playback window in {report}")
PY
}

# Waits up to 30 seconds, reading a fresh layout report each time, until the
# button $1 of the Playback window is lit (yes) or unlit (no).
wait_lit() {
  local label="$1" want="$2" lit="" deadline=$((SECONDS + 30))
  while :; do
    fresh_report
    lit="$(button_state "$report" "$label" lit)" || fail "no \"$label\" in the layout report"
    if [ "$lit" = "$want" ]; then return 0; fi
    [ "$SECONDS" -lt "$deadline" ] || break
  done
  fail "\"$label\" did not become lit=$want"
}

wait_record_lit() { wait_lit Record "$1"; }

# Moves the pointer to x $1, y $2 of the main window and clicks there. Dear
# ImGui sees a click only after a frame with the pointer over the item and one
# with the button down: a fresh layout report, written frames after it was
# asked for, shows that the program has drawn them, however loaded the
# machine. Without a report (none asked for yet) short pauses stand in.
press() {
  xdotool mousemove --window "$win" "$1" "$2"
  frames_drawn 0.2
  xdotool mousedown 1
  frames_drawn 0.1
  xdotool mouseup 1
  frames_drawn 0.2
}

# Waits for the program to draw frames after the input sent so far: a fresh
# layout report when $report is set, else $1 seconds.
frames_drawn() {
  if [ -n "${report:-}" ]; then
    fresh_report
  else
    sleep "$1"
  fi
}

# Clicks a button, then the empty background: without a window manager the
# pointer otherwise stays over the button, drawn hovered in screenshots.
click() {
  press "$1" "$2"
  press "${BACKGROUND[@]}"
}
