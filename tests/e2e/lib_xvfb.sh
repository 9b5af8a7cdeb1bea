# Shared by the end-to-end tests: a private X server and ways to find, drive
# and photograph the program's window. Source it; it sets DISPLAY.
set -euo pipefail

# Starts Xvfb on a free display number and exports DISPLAY.
start_xvfb() {
  local n
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
      Xvfb ":${n}" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
      XVFB_PID=$!
      export DISPLAY=":${n}"
      local i
      for i in $(seq 1 100); do
        if xdpyinfo >/dev/null 2>&1; then
          trap stop_xvfb EXIT
          return 0
        fi
        if ! kill -0 "$XVFB_PID" 2>/dev/null; then break; fi
        sleep 0.1
      done
    fi
  done
  echo "could not start Xvfb" >&2
  return 1
}

stop_xvfb() {
  if [ -n "${APP_PID:-}" ]; then kill "$APP_PID" 2>/dev/null || true; fi
  if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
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
