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
  local label="$1" want="$2" lit="" i
  for i in $(seq 1 30); do
    fresh_report
    lit="$(button_state "$report" "$label" lit)" || fail "no \"$label\" in the layout report"
    if [ "$lit" = "$want" ]; then return 0; fi
    sleep 0.2
  done
  fail "\"$label\" did not become lit=$want"
}

wait_record_lit() { wait_lit Record "$1"; }

# Moves the pointer to x $1, y $2 of the main window and clicks there. The
# pauses give the program a frame with the pointer over the item before the
# press and one with the button down before the release, as Dear ImGui
# needs to see a click.
press() {
  xdotool mousemove --window "$win" "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
  sleep 0.2
}

# Clicks a button, then the empty background: without a window manager the
# pointer otherwise stays over the button, drawn hovered in screenshots.
click() {
  press "$1" "$2"
  press "${BACKGROUND[@]}"
}
