#!/usr/bin/env bash
# The program started on an OpenXR runtime without the headless extension
# must stop with exit code 1 and one line on standard error naming it.
# Usage: e2e_missing_headless.sh <telvane> <artifacts-dir> <runtime-library>
set -euo pipefail
source "$(dirname "$0")/../e2e/lib_xvfb.sh"
library=$(realpath "$3")
begin_test "$1" "$2/openxr_missing_headless"
mkdir -p "$artifacts"
printf '{"file_format_version": "1.0.0", "runtime": {"library_path": "%s"}}\n' "$library" \
  >"$work/runtime.json"

status=0
XR_RUNTIME_JSON="$work/runtime.json" timeout 60 "$app" --runtime=openxr \
  >"$artifacts/stdout.txt" 2>"$artifacts/stderr.txt" || status=$?
[ "$status" -eq 1 ] || fail "exit code $status, expected 1"
lines=$(grep -c 'XR_MND_headless' "$artifacts/stderr.txt" || true)
[ "$lines" -eq 1 ] || fail "$lines lines name XR_MND_headless: $(cat "$artifacts/stderr.txt")"
ours=$(grep -c '^telvane:' "$artifacts/stderr.txt" || true)
[ "$ours" -eq 1 ] || fail "$ours lines from the program: $(cat "$artifacts/stderr.txt")"
echo "refused: $(grep XR_MND_headless "$artifacts/stderr.txt")"

# No runtime at all, for a command given after its options: the program's one
# line alone; the OpenXR loader's own lines only with --verbose.
printf '{"file_format_version": "1.0.0", "runtime": {"library_path": "%s"}}\n' \
  "$work/no-such-runtime.so" >"$work/missing.json"
for verbose in "" --verbose; do
  status=0
  XR_RUNTIME_JSON="$work/missing.json" timeout 60 "$app" --runtime=openxr $verbose record \
    --seconds 1 --out "$work/take.telvane" >"$artifacts/stdout.txt" 2>"$artifacts/stderr.txt" ||
    status=$?
  [ "$status" -eq 1 ] || fail "no runtime $verbose: exit code $status, expected 1"
  lines=$(wc -l <"$artifacts/stderr.txt")
  ours=$(grep -c '^telvane:' "$artifacts/stderr.txt" || true)
  [ "$ours" -eq 1 ] || fail "no runtime $verbose: $ours lines from the program"
  if [ -z "$verbose" ]; then
    [ "$lines" -eq 1 ] || fail "no runtime: $lines lines: $(cat "$artifacts/stderr.txt")"
  else
    [ "$lines" -gt 1 ] || fail "no runtime --verbose: the loader said nothing"
  fi
  echo "no runtime $verbose: $lines lines: $(grep '^telvane:' "$artifacts/stderr.txt")"
done
