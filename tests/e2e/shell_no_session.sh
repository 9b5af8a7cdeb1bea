#!/usr/bin/env bash
# Without a session the program runs and shows only the "Error" window, and
# still ends with code 0 when closed.
source "$(dirname "$0")/lib_xvfb.sh"
begin_test "$@"

echo '{"createFails": true}' >"$work/no-session.json"
TELVANE_SCENARIO="$work/no-session.json" TELVANE_LAYOUT_REPORT="$work/layout.json" \
  "$app" >"$work/stdout.txt" 2>"$work/stderr.txt" &
APP_PID=$!
id=$(wait_window Telvane)
wait_file "$work/layout.json" 30 || fail "no layout report"
screenshot "$artifacts/shell_no_session.png"

# Only the "Error" window is drawn, a small one placed where Dear ImGui puts a
# window without saved settings (60, 60); the rest is the clear colour.
extent=$(drawn_extent "$artifacts/shell_no_session.png" 1280x800+100+100 115,140,153)
echo "drawn: $extent"
awk -v e="$extent" 'BEGIN {
  split(e, a, /[x+]/)
  exit !(a[1] >= 150 && a[1] <= 400 && a[2] >= 30 && a[2] <= 80 && a[3] == 60 && a[4] == 60)
}' || fail "expected one small window at 60, 60, found $extent drawn"

close_window "$id"
wait_exit "$APP_PID" 20 || fail "the program did not end after the close request"
APP_PID=""
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after closing"
[ ! -s "$work/stderr.txt" ] || fail "unexpected standard error: $(cat "$work/stderr.txt")"
echo "PASS"
