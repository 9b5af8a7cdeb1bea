# Helpers for end-to-end tests that drive the Playback window with the mouse.
# Sourced after lib_xvfb.sh; the caller sets win (the main window), RECORD_FILL
# (a point of the "Record" button clear of its text) and BACKGROUND (a point
# of the empty background), and defines fail.

CLEAR_COLOUR="#738C99"
LIT_COLOUR="#0000FF"

# The colour of one pixel of the main window's client area, as #RRGGBB.
pixel() {
  import -window "$win" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
    grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr 'a-f' 'A-F'
}

# Waits up to 30 seconds until "Record" is drawn lit (yes) or unlit (no).
wait_record_lit() {
  local want="$1" colour="" i
  for i in $(seq 1 150); do
    colour="$(pixel "${RECORD_FILL[@]}")"
    if [ -n "$colour" ] && [ "$colour" != "$CLEAR_COLOUR" ]; then
      if [ "$want" = yes ] && [ "$colour" = "$LIT_COLOUR" ]; then return 0; fi
      if [ "$want" = no ] && [ "$colour" != "$LIT_COLOUR" ]; then return 0; fi
    fi
    sleep 0.2
  done
  fail "\"Record\" did not become lit=$want (colour $colour)"
}

press() {
  xdotool mousemove --window "$win" "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
  sleep 0.2
}

# Clicks a button, then the empty background: without a window manager the
# clicked button otherwise stays drawn as hovered, hiding its lit colour.
click() {
  press "$1" "$2"
  press "${BACKGROUND[@]}"
}
