#!/usr/bin/env bash
# Closing the terminal (SIGHUP), Ctrl+C (SIGINT) and SIGTERM end the program
# like closing its window: exit code 0, the event trace (asked for) ending
# with quit, nothing on standard error.
source "$(dirname "$0")/lib_xvfb.sh"
begin_test "$@"

for signal in HUP INT TERM; do
  # A background job of a script starts with SIGINT ignored; the program is
  # started with every signal at its default, as from a terminal. The signal
  # comes once the frame loop runs: when the layout report is written.
  rm -f "$work/layout.json"
  TELVANE_EVENT_TRACE=1 TELVANE_LAYOUT_REPORT="$work/layout.json" /usr/bin/python3 -c '
import os, signal, sys
for s in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
    signal.signal(s, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])' "$app" >"$work/stdout.txt" 2>"$work/stderr.txt" &
  APP_PID=$!
  wait_window Telvane 30 >/dev/null || fail "SIG$signal: no window"
  wait_file "$work/layout.json" 30 || fail "SIG$signal: no frames drawn"
  kill -s "$signal" "$APP_PID"
  wait_exit "$APP_PID" 20 || fail "SIG$signal: the program did not end"
  APP_PID=""
  [ "$EXIT_CODE" = 0 ] || fail "SIG$signal: exit code $EXIT_CODE"
  [ "$(tail -n 1 "$work/stdout.txt")" = 256 ] || fail "SIG$signal: the trace does not end with quit"
  [ ! -s "$work/stderr.txt" ] || fail "SIG$signal: standard error: $(cat "$work/stderr.txt")"
  echo "SIG$signal: exit code 0"
done
echo "PASS"
