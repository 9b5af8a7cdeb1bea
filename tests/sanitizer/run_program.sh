#!/usr/bin/env bash
# The real program built with AddressSanitizer and UndefinedBehaviorSanitizer,
# driven by some of the end-to-end tests under Xvfb: any sanitizer report
# changes its exit code or its standard error and fails them. First a probe
# shows that LeakSanitizer, with lsan_suppressions.txt, hides libdbus's block
# but still reports a leak of ours.
# Usage: run_program.sh <sanitizer build folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")

# Full stacks on every allocation (the fast unwinder stops inside libraries
# built without frame pointers, such as libdbus), so the suppression matches
# every block libdbus keeps and only those.
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0
export LSAN_OPTIONS="suppressions=$here/lsan_suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1

(
  source "$here/../e2e/lib_xvfb.sh"
  start_xvfb
  status=0
  LSAN_OPTIONS="$LSAN_OPTIONS:print_suppressions=1" "$build/tests/leak_probe" \
    >/dev/null 2>"$build/leak_probe.txt" || status=$?
  report=$(cat "$build/leak_probe.txt")
  [ "$status" -ne 0 ] || fail "leak probe: no leak reported"
  grep -q "Direct leak of 77 byte(s) in 1 object(s)" <<<"$report" ||
    fail "leak probe: our leak is not reported: $report"
  [ "$(grep -c "leak of" <<<"$report")" = 1 ] || fail "leak probe: other leaks reported: $report"
  grep -q "libdbus-1.so" <<<"$report" || fail "leak probe: libdbus's block was not suppressed"
  echo "leak probe: our leak reported, libdbus's block suppressed"
)

# The real program runs the software OpenGL driver, whose shader compiler
# registers its code's unwind tables while holding the unwinder's lock: the
# full-stack unwinder above then deadlocks inside it, and the driver's own
# blocks, left when it is unloaded at exit, can no longer be told apart by
# library. The program's runs therefore check addresses and undefined
# behaviour; leaks of ours are found by the unit tests, which run every
# layer under LeakSanitizer.
for script in shell_signals shell_start_failures; do
  echo "== $script (sanitizer build)"
  ASAN_OPTIONS=detect_leaks=0 bash "$here/../e2e/$script.sh" "$build/telvane" \
    "$build/e2e-artifacts"
done
