#!/usr/bin/env bash
# The main window: title, class, place and size, the clear colour around the
# windows, a resize, the trace of event numbers (when asked for), and exit
# code 0 after closing it.
source "$(dirname "$0")/lib_xvfb.sh"
begin_test "$@"

report="$work/layout.json"
TELVANE_EVENT_TRACE=1 TELVANE_LAYOUT_REPORT="$report" "$app" >"$work/stdout.txt" 2>"$work/stderr.txt" &
APP_PID=$!
id=$(wait_window Telvane)
wait_file "$report" 30 || fail "no layout report"
screenshot "$artifacts/shell_window.png"

class=$(xprop -id "$id" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "Telvane", "Telvane"' ] || fail "class: $class"
name=$(xprop -id "$id" WM_NAME)
[ "$name" = 'WM_NAME(STRING) = "Telvane"' ] || fail "title: $name"

geometry=$(xwininfo -id "$id")
x=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$geometry")
y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$geometry")
width=$(awk '/Width:/ { print $NF }' <<<"$geometry")
height=$(awk '/Height:/ { print $NF }' <<<"$geometry")
[ "$x,$y" = "100,100" ] || fail "position $x,$y"
[ "${width}x${height}" = "1280x800" ] || fail "size ${width}x${height}"

# Where no Dear ImGui window lies, the clear colour 0.45, 0.55, 0.60 shows.
read -r bx by <<<"$(background_point "$report")" || fail "no background in the layout"
colour=$(pixel_at "$artifacts/shell_window.png" $((100 + bx)) $((100 + by)))
[ "$colour" = "115,140,153" ] || fail "clear colour $colour at $bx,$by"

# After a resize the frame fills the new size; the program reports the
# layout again once it has drawn at that size.
rm -f "$report"
xdotool windowsize "$id" 1000 700
wait_file "$report" 30 || fail "no layout report after resizing"
screenshot "$artifacts/shell_window_resized.png"
size=$(xwininfo -id "$id" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h }')
[ "$size" = "1000x700" ] || fail "size after resizing: $size"
read -r bx by <<<"$(background_point "$report")" || fail "no background in the layout"
colour=$(pixel_at "$artifacts/shell_window_resized.png" $((100 + bx)) $((100 + by)))
[ "$colour" = "115,140,153" ] || fail "clear colour after resizing: $colour at $bx,$by"
outside=$(pixel_at "$artifacts/shell_window_resized.png" $((100 + 1100)) $((100 + 750)))
[ "$outside" != "115,140,153" ] || fail "the old size is still drawn"

close_window "$id"
wait_exit "$APP_PID" 20 || fail "the program did not end after the close request"
APP_PID=""
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after closing"

# One decimal event number per line: window events (512) from showing the
# window, and quit (256) last.
[ -s "$work/stdout.txt" ] || fail "no event numbers on standard output"
if grep -qvE '^[0-9]+$' "$work/stdout.txt"; then
  fail "a line that is not a decimal number: $(grep -vE '^[0-9]+$' "$work/stdout.txt" | head -n 1)"
fi
grep -qx 512 "$work/stdout.txt" || fail "no window event in the trace"
[ "$(tail -n 1 "$work/stdout.txt")" = 256 ] || fail "the trace does not end with quit"
[ ! -s "$work/stderr.txt" ] || fail "unexpected standard error: $(cat "$work/stderr.txt")"
[ -f "$work/imgui.ini" ] || fail "no settings file in the current directory"
echo "PASS"
