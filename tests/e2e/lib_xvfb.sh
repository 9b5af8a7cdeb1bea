# Shared by the end-to-end tests: a private X server and ways to find, drive
# and photograph the program's window. Source it; it sets DISPLAY.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/run_private.sh"

# Ends the test with a message; a script may define its own after sourcing.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts Xvfb on a free display number and exports DISPLAY. The server picks
# the number itself (-displayfd), so tests running side by side never share
# one. -noreset keeps the server up between programs: by default it resets
# when its last client disconnects, and a program that connects during the
# reset finds no display.
start_xvfb() {
  local number_file n="" i
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
  XVFB_PID=$!
  for i in $(seq 1 200); do
    n=$(head -n 1 "$number_file")
    if [ -n "$n" ] && xdpyinfo -display ":$n" >/dev/null 2>&1; then
      rm -f "$number_file"
      export DISPLAY=":$n"
      trap stop_xvfb EXIT
      return 0
    fi
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then break; fi
    sleep 0.05
  done
  rm -f "$number_file"
  echo "could not start Xvfb" >&2
  return 1
}

# The common start of a test script given <program> <artifacts-dir>: a private
# X server, no scenario inherited from the caller, $app and $artifacts as
# absolute paths, and a fresh working directory $work, removed at exit, as the
# current directory (Dear ImGui keeps its settings file there), holding the
# program's home, data, config, cache and temporary folders.
begin_test() {
  start_xvfb
  unset TELVANE_SCENARIO
  app=$(realpath "$1")
  artifacts=$(realpath -m "${2:-.}")
  work=$(mktemp -d)
  trap 'stop_xvfb; rm -rf "$work"' EXIT
  cd "$work"
  use_private_folders "$work"
}

# Stops the program, if it still runs, and the X server, and waits for both:
# the server removes its lock file and socket as it ends.
stop_xvfb() {
  if [ -n "${APP_PID:-}" ]; then
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
  fi
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
}

# Waits up to $2 seconds (default 20) for a window whose name matches $1 and
# prints its id.
wait_window() {
  local name="$1" seconds="${2:-20}" id i
  for i in $(seq 1 $((seconds * 10))); do
    id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  echo "window '${name}' did not appear" >&2
  return 1
}

# Saves a PNG of the whole screen to $1.
screenshot() {
  mkdir -p "$(dirname "$1")"
  import -window root "$1"
}

# Asks the window $1 to close, as a window manager's close button does: sends
# it the WM_DELETE_WINDOW client message (no window manager runs under Xvfb,
# so wmctrl and friends cannot relay the request).
close_window() {
  /usr/bin/python3 - "$1" <<'PY'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.POINTER(XEvent)]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
window = int(sys.argv[1], 0)
event = XEvent()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.xclient.data[1] = 0  # CurrentTime
if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
    sys.exit("cannot send the close request")
x11.XFlush(display)
x11.XCloseDisplay(display)
PY
}

# Waits up to $2 seconds (default 20) for the background process $1 (a child
# of this shell) to end and sets EXIT_CODE to its exit code; fails when it is
# still running then. Call it directly, not in $(...): a subshell cannot wait
# for its parent's children.
wait_exit() {
  local pid="$1" seconds="${2:-20}" i
  for i in $(seq 1 $((seconds * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      EXIT_CODE=0
      wait "$pid" || EXIT_CODE=$?
      return 0
    fi
    sleep 0.1
  done
  echo "process $pid still running after ${seconds}s" >&2
  return 1
}

# Prints the colour of the pixel at x $2, y $3 of the image $1 as "r,g,b".
pixel_at() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -n 1 |
    sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}

# Seconds of processor time (user and system) process $1 has used so far.
cpu_seconds() {
  awk -v tck="$(getconf CLK_TCK)" '{ printf "%.2f\n", ($14 + $15) / tck }' "/proc/$1/stat"
}

# Prints "WIDTHxHEIGHT+X+Y", the box around everything in the image $1 that
# differs from the colour $3 ("r,g,b") inside the window area $2
# ("WIDTHxHEIGHT+X+Y"), relative to that area.
drawn_extent() {
  convert "$1" -crop "$2" +repage -fill black -opaque "rgb($3)" -trim info:- |
    awk '{ split($4, a, "+"); print $3 "+" a[2] "+" a[3] }'
}

# Waits up to $2 seconds (default 20) for the file $1 to exist.
wait_file() {
  local path="$1" seconds="${2:-20}" i
  for i in $(seq 1 $((seconds * 10))); do
    if [ -e "$path" ]; then return 0; fi
    sleep 0.1
  done
  echo "no file $path after ${seconds}s" >&2
  return 1
}

# Prints "x y", the centre of the item labelled $3 in window $2, from the
# program's layout report $1 (TELVANE_LAYOUT_REPORT), in the main window's
# client coordinates, as xdotool mousemove --window takes them.
item_centre() {
  /usr/bin/python3 - "$1" "$2" "$3" <<'PY'
import json, sys
report, window, label = sys.argv[1:4]
for item in json.load(open(report))["items"]:
    if item["window"] == window and item["label"] == label:
        print(round(item["x"] + item["w"] / 2), round(item["y"] + item["h"] / 2))
        sys.exit(0)
sys.exit(f"no item {label!r} in window {window!r} in {report}")
PY
}

# Prints "x y", a point of the main window that no window of the layout
# report $1 covers (searched from the bottom left), in client coordinates.
background_point() {
  /usr/bin/python3 - "$1" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
w, h = int(report["display"]["w"]), int(report["display"]["h"])
def covered(x, y):
    return any(r["x"] - 2 <= x <= r["x"] + r["w"] + 2 and r["y"] - 2 <= y <= r["y"] + r["h"] + 2
               for r in report["windows"])
for y in range(h - 5, 0, -10):
    for x in range(5, w, 10):
        if not covered(x, y):
            print(x, y)
            sys.exit(0)
sys.exit("no uncovered point in " + sys.argv[1])
PY
}

# Asks the program for its layout again: deletes the layout report $report
# and waits up to 30 seconds for the new one.
fresh_report() {
  rm -f "$report"
  wait_file "$report" 30 || fail "no layout report"
}

# Prints "WIDTHxHEIGHT", the main window's size in the layout report $1.
display_size() {
  /usr/bin/python3 - "$1" <<'PY'
import json, sys
display = json.load(open(sys.argv[1]))["display"]
print(f"{round(display['w'])}x{round(display['h'])}")
PY
}

# Waits up to 30 seconds, reading fresh layout reports, until the program
# lays out a main window of $1 x $2 (after a resize, which reaches it with
# the next events).
wait_display_size() {
  local size="" i
  for i in $(seq 1 30); do
    fresh_report
    size=$(display_size "$report")
    if [ "$size" = "$1x$2" ]; then return 0; fi
    sleep 0.2
  done
  fail "the main window is laid out at $size, not $1x$2"
}

# Prints the labels of the items of window $2 in the layout report $1, one a
# line, in drawing order.
window_texts() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import json, sys
for item in json.load(open(sys.argv[1]))["items"]:
    if item["window"] == sys.argv[2]:
        print(item["label"])
PY
}
