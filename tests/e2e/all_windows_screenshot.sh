# Starts the program with the built-in virtual headset and photographs the
# screen once the windows have settled: first in an empty directory (no saved
# window placement), then with placements from a settings file. Each picture
# must not be a single flat colour.
# Usage: bash all_windows_screenshot.sh <path-to-telvane> <artifacts-dir>
set -euo pipefail

source "$(dirname "$0")/lib_xvfb.sh"
begin_test "$@"
mkdir -p "$artifacts"

# The real ImageMagick, not whatever else may be called convert on PATH.
magick_convert=/usr/bin/convert
[ -x "$magick_convert" ] || magick_convert=convert

stop_all() {
  if [ -n "${APP_PID:-}" ]; then
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=
  fi
}
trap 'stop_all; stop_xvfb; rm -rf "$work"' EXIT

# Runs the program in directory $1, photographs the screen into $2 and checks
# that the picture is not one flat colour.
photograph() {
  local dir="$1" png="$2" deviation
  rm -f "$png"
  rm -f "$dir/layout.json"
  (cd "$dir" && TELVANE_LAYOUT_REPORT="$dir/layout.json" exec "$app" >"${png%.png}_stdout.txt" 2>&1) &
  APP_PID=$!
  if ! wait_window "Telvane" 30 >/dev/null || ! wait_file "$dir/layout.json" 30; then
    echo "the program printed:" >&2
    tail -n 5 "${png%.png}_stdout.txt" >&2
    exit 1
  fi
  if ! kill -0 "$APP_PID" 2>/dev/null; then
    echo "the program ended before the screenshot" >&2
    exit 1
  fi
  screenshot "$png"
  stop_all
  deviation=$("$magick_convert" "$png" -format '%[fx:standard_deviation]' info:)
  echo "standard deviation of $(basename "$png"): $deviation"
  if ! awk -v d="$deviation" 'BEGIN { exit !(d > 0.05) }'; then
    echo "the screenshot is (nearly) one flat colour" >&2
    exit 1
  fi
}

# As a first start shows it: no saved placement, every window at its default
# place.
mkdir "$work/fresh"
photograph "$work/fresh" "$artifacts/all_windows.png"

# The windows placed through the library's settings file instead.
mkdir "$work/arranged"
cat >"$work/arranged/imgui.ini" <<'INI'
[Window][Playback]
Pos=10,10
Size=400,200
Collapsed=0

[Window][Headset]
Pos=10,220
Size=500,330
Collapsed=0

[Window][Controllers]
Pos=10,560
Size=230,230
Collapsed=0

[Window][VR Object 0]
Pos=250,560
Size=300,100
Collapsed=0

[Window][Remote]
Pos=1060,420
Size=210,170
Collapsed=0

[Window][Left Touch]
Pos=560,10
Size=240,690
Collapsed=0

[Window][Right Touch]
Pos=810,10
Size=240,690
Collapsed=0

[Window][Room Layout]
Pos=1060,10
Size=210,400
Collapsed=0
INI
photograph "$work/arranged" "$artifacts/all_windows_arranged.png"
echo "screenshots kept in $artifacts"
