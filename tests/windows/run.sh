#!/usr/bin/env bash
# The Windows build's tests under Wine, given <linux build> <windows build>:
# the unit tests; takes recorded by either program exported by both and
# compared byte for byte, each take opened by the other system's program; and
# the window under Xvfb: it opens, draws (a screenshot is kept in the
# artifacts), and exits 0 when closed. Ends with "N passed, N failed".
set -uo pipefail

linux_build="$(cd "$1" && pwd)"
windows_build="$(cd "$2" && pwd)"
repo="$(cd "$(dirname "$0")/../.." && pwd)"
artifacts="$windows_build/wine-artifacts"
rm -rf "$artifacts"
mkdir -p "$artifacts"

work="$(mktemp -d /tmp/telvane-wine-XXXXXX)"
cleanup() {
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null; fi
  if [ -d "$work/prefix" ]; then
    # The wine server keeps its socket in /tmp/wine-*/server-DEVICE-INODE,
    # named after the prefix, whatever TMPDIR says: it goes with the prefix.
    local server dir
    server="server-$(stat -c '%D' "$work/prefix")-$(printf '%x' "$(stat -c '%i' "$work/prefix")")"
    WINEPREFIX="$work/prefix" /usr/lib/wine/wineserver -k 2>/dev/null
    WINEPREFIX="$work/prefix" /usr/lib/wine/wineserver -w 2>/dev/null
    for dir in /tmp/wine-*/"$server"; do
      [ -d "$dir" ] || continue
      rm -rf "$dir"
      rmdir "$(dirname "$dir")" 2>/dev/null
    done
  fi
  rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
export TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"
wine=/usr/lib/wine/wine64
linux="$linux_build/telvane"
windows="$windows_build/telvane.exe"
scenario="$repo/runtime/virtual/scenarios/still.json"
export SOURCE_DATE_EPOCH=1700000000

passed=0
failed=0
check() { # NAME COMMAND...
  local name="$1"
  shift
  if "$@" >"$artifacts/$name.log" 2>&1; then
    echo "PASS $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name (see $artifacts/$name.log)"
    tail -n 20 "$artifacts/$name.log"
    failed=$((failed + 1))
  fi
}

# A private X server: Wine's windows, and the window test, draw into it.
for n in $(seq 150 199); do
  if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    break
  fi
done
for _ in $(seq 1 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
"$wine" wineboot --init >/dev/null 2>&1

cd "$work"
# Left out: the number writer's comparisons with the C library's printf, whose
# MinGW-w64 form writes a negative NaN without its sign (the exports follow
# glibc's "-nan", which the byte-for-byte comparisons below check), and the
# CSV writer's failure reason, which on Windows is the system's own text
# ("Path not found"), not strerror's.
check unit_tests "$wine" "$windows_build/tests/telvane_windows_tests.exe" --gtest_brief=1 \
  --gtest_filter=-NumberText.DoublesMatchPrintfG:NumberText.FloatRoundingCases:NumberText.FloatsMatchPrintfGAcrossTheirRange:CsvExport.ReportsTheSystemsReasonWhenItCannotWrite

# The package: unzipped anywhere, the program runs with what it holds.
package_runs() {
  local zip
  zip=$(ls "$repo"/dist/telvane-*-windows-x64.zip | tail -n1) || return 1
  mkdir -p "$work/unzipped" && unzip -q -o "$zip" -d "$work/unzipped" &&
    "$wine" "$work"/unzipped/telvane-*-windows-x64/telvane.exe --help | grep -q 'telvane'
}
check package_runs package_runs

# Exports of one take by both programs: identical bytes.
export_both() { # TAKE STEM
  "$linux" export "$1" --csv "$2-linux.csv" --dae "$2-linux.dae" --gltf "$2-linux.glb" &&
    "$wine" "$windows" export "$1" --csv "$2-windows.csv" --dae "$2-windows.dae" \
      --gltf "$2-windows.glb" &&
    for kind in csv dae glb; do
      cmp "$2-linux.$kind" "$2-windows.$kind" || return 1
    done
}
record_windows() {
  TELVANE_SCENARIO="Z:$scenario" "$wine" "$windows" record --seconds 2 --out "$work/from windows ü.telvane"
}
record_linux() {
  TELVANE_SCENARIO="$scenario" "$linux" record --seconds 2 --out "$work/from-linux.telvane"
}
check record_windows record_windows
check take_from_windows_exports_alike export_both "$work/from windows ü.telvane" "$work/w"
check record_linux record_linux
check take_from_linux_exports_alike export_both "$work/from-linux.telvane" "$work/l"
cp "$work"/w-windows.* "$work"/l-windows.* "$artifacts/" 2>/dev/null

# "info" on a take recorded by the Windows program: the same figures as the
# Linux program gives, as text and as JSON (the path given alike to both;
# the console's line ends, CR LF on Windows, aside).
info_alike() {
  local take="from windows ü.telvane" flags
  for flags in "" "--json"; do
    # shellcheck disable=SC2086
    (cd "$work" && "$linux" info "$take" $flags >"$work/info-linux.txt" &&
      "$wine" "$windows" info "$take" $flags | tr -d '\r' >"$work/info-windows.txt") || return 1
    cat "$work/info-windows.txt"
    grep -qi 'samples' "$work/info-windows.txt" || return 1
    diff "$work/info-linux.txt" "$work/info-windows.txt" || return 1
  done
}
check info_of_take_from_windows info_alike

# Live output is not part of the Windows build: "stream" and "replay" end
# with exit code 1 and one line saying so.
live_output_absent() {
  local command status expected
  for command in "stream --to osc://127.0.0.1:39539 --seconds 1" \
    "replay from-linux.telvane --to monado-remote://127.0.0.1:4242"; do
    status=0
    # shellcheck disable=SC2086
    (cd "$work" && "$wine" "$windows" $command >"$work/live.out" 2>"$work/live.err") || status=$?
    echo "$command: exit status $status"
    cat "$work/live.out" "$work/live.err"
    # The console's line end (CR LF) aside, exactly this line.
    expected="telvane: \"${command%% *}\" needs live output, which is not part of this build"
    [ "$status" -eq 1 ] && [ ! -s "$work/live.out" ] &&
      [ "$(tr -d '\r' <"$work/live.err")" = "$expected" ] || return 1
  done
}
check stream_and_replay_say_live_output_is_absent live_output_absent

# The OpenXR link through the Windows loader: with no runtime to reach, one
# line of ours (after the loader's own) and exit code 1, and no take left
# behind.
openxr_without_runtime() {
  local status=0
  XR_RUNTIME_JSON="Z:$work/no-runtime.json" "$wine" "$windows" record --runtime=openxr \
    --seconds 1 --out "Z:$work/openxr.telvane" >"$work/xr.out" 2>"$work/xr.err" || status=$?
  echo "exit status $status"
  cat "$work/xr.out" "$work/xr.err"
  [ "$status" -eq 1 ] && [ ! -e "$work/openxr.telvane" ] &&
    [ "$(grep '^telvane:' "$work/xr.err" | tr -d '\r')" = \
      "telvane: no OpenXR runtime could be reached (see XR_RUNTIME_JSON)" ]
}
check openxr_says_no_runtime_was_reached openxr_without_runtime

# A replaced export (--force) and a failed one: the old file stays whole, no part is left.
replace_and_fail() {
  echo old >"$work/kept.csv"
  "$wine" "$windows" export "$work/from-linux.telvane" --csv "$work/kept.csv" --force &&
    cmp "$work/kept.csv" "$work/l-linux.csv" &&
    ! "$wine" "$windows" export "$work/from-linux.telvane" --csv "$work/no such folder/x.csv" &&
    [ -z "$(find "$work" -name '*.part')" ]
}
check export_replaces_and_fails_cleanly replace_and_fail

# The window: opens, draws, exits 0 when closed.
window_test() {
  TELVANE_SCENARIO="Z:$scenario" TELVANE_LAYOUT_REPORT="Z:$work/layout.json" \
    "$wine" "$windows" --recordings-dir "Z:$work/takes" >"$work/window.out" 2>"$work/window.err" &
  local pid=$! id="" i
  for i in $(seq 1 300); do
    id=$(xdotool search --name '^Telvane$' 2>/dev/null | head -n1)
    [ -n "$id" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  [ -n "$id" ] || { echo "no window"; cat "$work/window.err"; return 1; }
  sleep 5
  import -window root "$artifacts/window.png" || return 1
  # Something besides the background: the windows have drawn.
  local colours
  colours=$(convert "$artifacts/window.png" -format '%k' info:)
  echo "colours in the screenshot: $colours"
  [ "$colours" -gt 20 ] || return 1
  # Records through clicks on "Record", then "Stop": a take is kept.
  for i in $(seq 1 100); do
    [ -s "$work/layout.json" ] && break
    sleep 0.2
  done
  local button
  for button in Record Stop; do
    local point
    point=$(python3 - "$work/layout.json" "$button" <<'PY'
import json, sys
for item in json.load(open(sys.argv[1]))["items"]:
    if item["window"] == "Playback" and item["label"] == sys.argv[2]:
        print(round(item["x"] + item["w"] / 2), round(item["y"] + item["h"] / 2))
        sys.exit(0)
sys.exit("no button " + sys.argv[2])
PY
    ) || return 1
    # shellcheck disable=SC2086
    xdotool mousemove --window "$id" $point click 1
    sleep 2
  done
  ls "$work/takes"/*.telvane || { echo "no take recorded"; return 1; }
  xdotool windowfocus --sync "$id" 2>/dev/null
  xdotool key alt+F4
  local status=0
  for i in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  wait "$pid" || status=$?
  echo "exit status $status"
  [ "$status" -eq 0 ]
}
check window window_test

echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
