#!/usr/bin/env bash
# Under Xvfb presenting does not wait for a vertical blank, so the program
# keeps its back buffer and draws again only the tiles that changed. With
# TELVANE_REDRAW_CHECK every partially drawn frame is also drawn whole and the
# two are compared pixel by pixel while a take is recorded and played, a
# setting is toggled and the main window is resized. Then, on a still headset,
# the window must show exactly the frame drawn whole.
# Usage: partial_redraw.sh <telvane> <artifacts-dir>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$(dirname "$0")/lib_xvfb.sh"
source "$(dirname "$0")/lib_playback.sh"
begin_test "$1" "$2/partial_redraw"
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png

fail() {
  screenshot "$artifacts/failure.png"
  echo "FAIL: $1" >&2
  exit 1
}

# Starts the program with the redraw check writing to $1 and reads the
# layout: RECORD, STOP, PLAY, SHOW_SERIAL and BACKGROUND.
start() {
  report="$work/layout-$2.json"
  rm -f "$report"
  TELVANE_REDRAW_CHECK="$1" TELVANE_LAYOUT_REPORT="$report" "$app" \
    >"$artifacts/stdout-$2.txt" 2>"$artifacts/stderr-$2.txt" &
  APP_PID=$!
  win="$(wait_window Telvane 30)" || fail "no window"
  wait_file "$report" 30 || fail "no layout report"
  read -r -a RECORD <<<"$(item_centre "$report" Playback Record)"
  read -r -a STOP <<<"$(item_centre "$report" Playback Stop)"
  read -r -a PLAY <<<"$(item_centre "$report" Playback Play)"
  read -r -a SHOW_SERIAL <<<"$(item_centre "$report" Headset "Show Serial")"
  read -r -a BACKGROUND <<<"$(background_point "$report")"
}

stop() {
  close_window "$win"
  wait_exit "$APP_PID" 30 || fail "the program did not end"
  APP_PID=""
  [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
}

# Prints "frames mismatches" from the check file $1.
check_counts() {
  awk '$1 == "frames" { f = $2 } $1 == "mismatches" { m = $2 } END { print f + 0, m + 0 }' "$1"
}

# 1. A moving headset: every partial frame equals the whole frame.
check="$work/moving-check"
start "$check" moving
wait_record_lit no
click "${RECORD[@]}"
wait_record_lit yes
sleep 1  # a second of recording
click "${STOP[@]}"
wait_record_lit no
click "${PLAY[@]}"
wait_lit Play yes
sleep 1  # a second of playback
press "${SHOW_SERIAL[@]}"
press "${BACKGROUND[@]}"
screenshot "$artifacts/1-playing.png"
# Shrinking the main window moves the windows beyond its new edge.
xdotool windowsize "$win" 1000 640
wait_display_size 1000 640
xdotool windowsize "$win" 1280 800
wait_display_size 1280 800
screenshot "$artifacts/2-resized.png"
stop
read -r frames mismatches <<<"$(check_counts "$check")"
echo "moving headset: $frames partial frames compared, $mismatches differed"
[ "$frames" -ge 100 ] || fail "only $frames partial frames were compared"
[ "$mismatches" = 0 ] || fail "$mismatches partial frames differ from the whole frame"

# 2. A still headset: after a change, the window shows the whole frame.
check="$work/still-check"
export TELVANE_SCENARIO="$here/../../runtime/virtual/scenarios/still.json"
start "$check" still
wait_record_lit no

# Toggles "Show Serial" (drawn in part), lets the frames settle and compares
# what the window shows with the last frame drawn whole; $1 names the step.
compare_window() {
  rm -f "$check.ppm"
  press "${SHOW_SERIAL[@]}"
  press "${BACKGROUND[@]}"
  fresh_report  # frames drawn since
  wait_file "$check.ppm" 10 || fail "no partial frame was drawn ($1)"
  import -window "$win" "$artifacts/$1-window.png"
  convert "$check.ppm" "$artifacts/$1-whole.png"
  local differing
  differing=$(compare -metric AE "$artifacts/$1-window.png" "$artifacts/$1-whole.png" \
    null: 2>&1 || true)
  echo "$1: the window and the whole frame differ in $differing pixels"
  [ "$differing" = 0 ] || fail "the window shows $differing pixels other than the whole frame ($1)"
}

compare_window 3-still
# The window's buffers take a new size only as they are swapped.
xdotool windowsize "$win" 1000 640
wait_display_size 1000 640
compare_window 4-still-shrunk
xdotool windowsize "$win" 1280 800
wait_display_size 1280 800
compare_window 5-still-grown
stop
read -r frames mismatches <<<"$(check_counts "$check")"
echo "still headset: $frames partial frames compared, $mismatches differed"
[ "$mismatches" = 0 ] || fail "$mismatches partial frames differ from the whole frame"
echo "PASS"
