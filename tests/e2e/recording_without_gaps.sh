#!/usr/bin/env bash
# A recording covers real time: with the save dialog open for 5 seconds, and
# with the window minimised for 5 seconds, the program keeps capturing, and
# no two consecutive samples of the exported recording lie more than 0.1 s
# apart, also where the dialog's window appears and goes: the capture thread
# does not wait for the display. At 90 Hz, with the dialog opened and
# cancelled ten times, the take holds every point of the capture grid.
# Usage: recording_without_gaps.sh <telvane> <artifacts-dir>
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/lib_xvfb.sh"
source "$here/lib_playback.sh"
begin_test "$1" "$2/recording_without_gaps"
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png

# The largest gap allowed between samples. On a machine so loaded that frames
# themselves take longer, TELVANE_E2E_MAX_GAP raises it for a local run.
MAX_GAP="${TELVANE_E2E_MAX_GAP:-0.1}"

fail() {
  screenshot "$artifacts/failure.png"
  echo "FAIL: $*" >&2
  exit 1
}

# Types the destination $1 into the open save dialog $2 and confirms it.
choose_destination() {
  xdotool windowfocus --sync "$2"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 10 "$1"
  sleep 0.3
  xdotool key Return
}

# Waits up to 10 seconds until no window named $1 is shown.
wait_window_gone() {
  local i
  for i in $(seq 1 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the window \"$1\" stays"
}

# Waits until the CSV file $1 is complete (the export writes it in one frame).
wait_export() {
  local i
  for i in $(seq 1 150); do
    if [ -s "$1" ] && [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ]; then
      sleep 0.5
      return 0
    fi
    sleep 0.2
  done
  fail "no export at $1"
}

# Checks the exported recording $1: it spans at least $2 seconds, and no two
# consecutive samples are more than MAX_GAP apart, except for at most $3
# of up to SPIKE_GAP.
SPIKE_GAP=0.3
check_no_gap() {
  local report
  report=$(awk -F, -v max="$MAX_GAP" -v spike="$SPIKE_GAP" 'NR > 1 {
      t = $1 + 0
      if (NR > 2) {
        d = t - last
        if (d > max) { over++; if (d > worst) { worst = d; at = last } }
        if (d > gap) gap = d
      }
      if (NR == 2) first = t
      last = t; n++
    }
    END { printf "%d %.6f %.6f %d %.6f %.6f\n", n, last - first, gap, over, worst, at }' "$1")
  read -r samples span gap over worst at <<<"$report"
  echo "$samples samples over ${span}s; largest gap ${gap}s; $over gaps over ${MAX_GAP}s"
  awk -v s="$span" -v min="$2" 'BEGIN { exit !(s >= min) }' ||
    fail "the recording spans ${span}s, expected at least $2"
  [ "$over" -le "$3" ] || fail "$over gaps over ${MAX_GAP}s (the worst ${worst}s after ${at}s)"
  awk -v g="$gap" -v max="$SPIKE_GAP" -v n="$over" 'BEGIN { exit !(n == 0 || g <= max) }' ||
    fail "a gap of ${worst}s after ${at}s"
}

# Starts the program (run $1, further arguments for the program) and reads
# where it drew the buttons (client coordinates) from its layout report.
start_program() {
  local run="$1"
  shift
  report="$work/layout-$run.json"
  rm -f "$report"
  TELVANE_LAYOUT_REPORT="$report" "$app" "$@" >"$artifacts/stdout-$run.txt" \
    2>"$artifacts/stderr-$run.txt" &
  APP_PID=$!
  win="$(wait_window Telvane 30)"
  wait_file "$report" 30 || fail "no layout report"
  read -r -a RECORD <<<"$(item_centre "$report" Playback Record)"
  read -r -a STOP <<<"$(item_centre "$report" Playback Stop)"
  read -r -a BACKGROUND <<<"$(background_point "$report")"
  wait_record_lit no
}

# Starts recording; "Export CSV" takes its place under the recording's
# length once the first samples are taken, and a fresh layout report shows
# where.
start_recording() {
  click "${RECORD[@]}"
  wait_record_lit yes
  sleep 0.5
  fresh_report
  read -r -a EXPORT_CSV <<<"$(item_centre "$report" Playback "Export CSV")"
}

end_program() {
  close_window "$win"
  wait_exit "$APP_PID" 20 || fail "the program did not end"
  APP_PID=""
  [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
}

# The dialog open for 5 seconds while recording: the export, chosen with the
# recording still running, holds the dialog's time without a gap.
start_program dialog
start_recording
sleep 1
press "${EXPORT_CSV[@]}"
dialog="$(wait_window "Select destination for export" 30)" || fail "no save dialog"
sleep 2
screenshot "$artifacts/1-dialog-open.png"
sleep 3
choose_destination "$work/dialog.csv" "$dialog"
wait_export "$work/dialog.csv"
screenshot "$artifacts/2-exported.png"
cp "$work/dialog.csv" "$artifacts/dialog.csv"
check_no_gap "$work/dialog.csv" 6 0
end_program

# Minimised for 5 seconds while recording.
start_program minimised
start_recording
sleep 1
# What a window manager does on minimising: mark the window hidden.
xprop -id "$win" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_HIDDEN
sleep 5
xprop -id "$win" -remove _NET_WM_STATE
sleep 1
click "${STOP[@]}"
wait_record_lit no
# Stopped, the slider comes under the strip and moves the exports down.
sleep 1
fresh_report
read -r -a EXPORT_CSV <<<"$(item_centre "$report" Playback "Export CSV")"
press "${EXPORT_CSV[@]}"
dialog="$(wait_window "Select destination for export" 30)" || fail "no save dialog"
choose_destination "$work/minimised.csv" "$dialog"
wait_export "$work/minimised.csv"
cp "$work/minimised.csv" "$artifacts/minimised.csv"
check_no_gap "$work/minimised.csv" 6.5 0
end_program
# At 90 Hz, the save dialog opened and cancelled ten times while recording:
# the take holds every grid point, none of them a gap.
start_program dialogs --rate 90
start_recording
sleep 1
for i in $(seq 1 10); do
  press "${EXPORT_CSV[@]}"
  dialog="$(wait_window "Select destination for export" 30)" || fail "no save dialog ($i)"
  sleep 0.3
  xdotool windowfocus --sync "$dialog"
  xdotool key Escape
  wait_window_gone "Select destination for export"
  sleep 0.2
done
click "${STOP[@]}"
wait_record_lit no
end_program
take=$(ls -t "$XDG_DATA_HOME"/telvane/recordings/*.telvane | head -n 1)
/usr/bin/python3 "$here/take_grid_check.py" "$take" 90 ||
  fail "the take misses grid points"
echo "PASS"
