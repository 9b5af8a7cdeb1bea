#!/usr/bin/env bash
# Under Xvfb there is no vertical blank: the loop must pace itself at the
# display's refresh rate (90 Hz when unknown) instead of spinning a core, and
# make no frames while the window is minimised.
source "$(dirname "$0")/lib_xvfb.sh"
begin_test "$@"

# Runs the program for $1 seconds after its window appears, minimised from
# second $2 to second $3 (none when empty), closes it and leaves its frame
# statistics in $work/stats, its processor seconds in $cpu and those of the
# minimised stretch in $cpu_minimised.
run_for() {
  local seconds="$1" from="${2:-}" to="${3:-}" id start mark
  rm -f "$work/stats"
  TELVANE_EVENT_TRACE=1 TELVANE_FRAME_STATS="$work/stats" "$app" >"$work/stdout.txt" &
  APP_PID=$!
  id=$(wait_window Telvane)
  sleep 1
  start=$(cpu_seconds "$APP_PID")
  cpu_minimised=""
  if [ -n "$from" ]; then
    sleep "$from"
    # What a window manager does on minimising: mark the window hidden.
    xprop -id "$id" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_HIDDEN
    sleep 0.5  # the last frame before the minimise event is seen
    mark=$(cpu_seconds "$APP_PID")
    sleep $((to - from - 1))
    cpu_minimised=$(awk -v a="$mark" -v b="$(cpu_seconds "$APP_PID")" 'BEGIN { printf "%.2f", b - a }')
    sleep 0.5
    xprop -id "$id" -remove _NET_WM_STATE
    sleep $((seconds - to))
  else
    sleep "$seconds"
  fi
  cpu=$(awk -v a="$start" -v b="$(cpu_seconds "$APP_PID")" 'BEGIN { printf "%.2f", b - a }')
  close_window "$id"
  wait_exit "$APP_PID" 20 || fail "the program did not end"
  APP_PID=""
  [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
}

stat_of() { awk -v key="$1" '$1 == key { print $2 }' "$work/stats"; }

run_for 4
frames=$(stat_of frames)
span=$(stat_of seconds)
rate=$(stat_of rate)
[ "$(stat_of pacing)" = 1 ] || fail "the loop did not pace itself: $(cat "$work/stats")"
fps=$(awk -v f="$frames" -v s="$span" 'BEGIN { printf "%.1f", (f - 1) / s }')
# The processor time is reported, not judged: it is mostly software rendering
# and depends on the machine.
echo "frames $frames over ${span}s: $fps per second (rate $rate); ${cpu}s of processor in 4s"
awk -v fps="$fps" -v rate="$rate" 'BEGIN { exit !(fps <= rate * 1.1 && fps >= 10) }' ||
  fail "$fps frames per second at a rate of $rate"

# Minimised for 4 of 6 seconds: frames only in the other 2 (and the second
# before), almost no processor time meanwhile, and the minimise and restore
# window events in the trace.
run_for 6 1 5
minimised_frames=$(stat_of frames)
echo "with 4 of 7 seconds minimised: $minimised_frames frames;" \
  "${cpu_minimised}s of processor in 3s minimised"
awk -v f="$minimised_frames" -v rate="$rate" 'BEGIN { exit !(f < rate * 4) }' ||
  fail "$minimised_frames frames although minimised for 4 of 7 seconds"
awk -v cpu="$cpu_minimised" 'BEGIN { exit !(cpu < 0.3) }' ||
  fail "${cpu_minimised}s of processor in 3s while minimised"
[ "$(grep -cx 512 "$work/stdout.txt")" -ge 2 ] || fail "no minimise and restore events"
echo "PASS"
