#!/usr/bin/env bash
# Start-up failures end the program with exit code 1 and one line on standard
# error beginning "telvane: ": the runtime link refusing to start (by
# scenario, or because the scenario file is missing, a FIFO or nested too
# deeply), an OpenGL library that cannot be loaded, and no display at all.
source "$(dirname "$0")/lib_xvfb.sh"
begin_test "$@"

# Runs the program with the environment assignments given as arguments and
# checks exit code 1 and the number of lines on standard error.
expect_exit_one() {
  local case="$1" stderr_lines="$2"
  shift 2
  env "$@" "$app" >"$work/stdout.txt" 2>"$work/stderr.txt" &
  APP_PID=$!
  wait_exit "$APP_PID" 30 || fail "$case: the program did not end"
  APP_PID=""
  [ "$EXIT_CODE" = 1 ] || fail "$case: exit code $EXIT_CODE"
  local lines
  lines=$(wc -l <"$work/stderr.txt")
  [ "$lines" = "$stderr_lines" ] || fail "$case: $lines lines on standard error: $(cat "$work/stderr.txt")"
  ! grep -qv "^telvane: " "$work/stderr.txt" || fail "$case: a line without the prefix"
  [ ! -s "$work/stdout.txt" ] || [ "$case" != "runtime refuses" ] ||
    fail "$case: events traced although the program ended during start-up"
  echo "$case: exit code 1; standard error: $(cat "$work/stderr.txt")"
}

echo '{"initializeFails": true}' >"$work/refuse.json"
expect_exit_one "runtime refuses" 1 TELVANE_SCENARIO="$work/refuse.json"
grep -q "^telvane: the virtual headset refuses to start" "$work/stderr.txt" ||
  fail "the error does not say why"

# Named relative to the working folder ($work): a message quotes only a
# short path whole.
expect_exit_one "missing scenario file" 1 TELVANE_SCENARIO="no-such-scenario.json"
grep -q "no-such-scenario.json" "$work/stderr.txt" || fail "the error does not name the file"

# Scenario files that once hung or crashed the program: a FIFO nobody writes
# to, and a value nested 70,000 deep.
mkfifo "$work/fifo.json"
expect_exit_one "FIFO as scenario file" 1 TELVANE_SCENARIO="$work/fifo.json"
grep -q "not a regular file" "$work/stderr.txt" || fail "the error does not say why"
/usr/bin/python3 -c 'import sys; sys.stdout.write("{\"motion\": " + "[" * 70000 + "]" * 70000 + "}")' \
  >"$work/deep.json"
expect_exit_one "deeply nested scenario" 1 TELVANE_SCENARIO="$work/deep.json"
grep -q "nested more than" "$work/stderr.txt" || fail "the error does not say why"

expect_exit_one "no OpenGL library" 1 TELVANE_SCENARIO= SDL_OPENGL_LIBRARY="$work/no-such-libGL.so"
grep -q "^telvane: cannot create the window: " "$work/stderr.txt" || fail "the error does not say why"
mkdir -p "$work/runtime-dir"
expect_exit_one "no display" 1 -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work/runtime-dir"
grep -q "^telvane: no display" "$work/stderr.txt" || fail "the error does not say why"
echo "PASS"
