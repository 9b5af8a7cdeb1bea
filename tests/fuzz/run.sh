#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/) and runs each for
# a fixed time, two at a time, starting from the corpus kept in tests/fuzz/corpus/<target>.
# New inputs the fuzzer finds go to a scratch folder, not into the repository.
# A crash, a sanitizer report or a failed check ends the script with status 1
# after printing the input that caused it (hex) and the command that replays
# it.
# Usage: tests/fuzz/run.sh [seconds per target, default 60] [target...]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(scenario_fuzz take_read_fuzz csv_export_fuzz collada_export_fuzz gltf_export_fuzz euler_fuzz)
fi

# In CI a compiler warning fails the build.
strict=()
if [ -n "${CI:-}" ]; then strict=(-DTELVANE_WERROR=ON); fi
# shellcheck source=scripts/lib/ccache.sh
. scripts/lib/ccache.sh
telvane_ccache "$root"
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELVANE_FUZZ=ON \
  -DTELVANE_BUILD_TESTS=OFF -DTELVANE_BUILD_BENCH=OFF "${strict[@]}" "${CCACHE_LAUNCHER[@]}" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts="$root/build-fuzz/artifacts"
mkdir -p "$artifacts"

# Runs one target; its output goes to $scratch/<target>.log, its exit status
# to $scratch/<target>.status.
fuzz() {
  local target="$1" program="$root/build-fuzz/tests/fuzz/$1" corpus="$root/tests/fuzz/corpus/$1"
  mkdir -p "$scratch/$target"
  rm -f "$artifacts/$target"-*
  local dictionary=()
  if [ -f "$root/tests/fuzz/$target.dict" ]; then dictionary=(-dict="$root/tests/fuzz/$target.dict"); fi
  local status=0
  # -max_len bounds an input to a few recorded samples or a short scenario.
  (cd "$scratch" && TMPDIR="$scratch" "$program" -max_total_time="$seconds" -max_len=20000 -len_control=20 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${dictionary[@]}" \
    -artifact_prefix="$artifacts/$target-" "$scratch/$target" "$corpus") \
    >"$scratch/$target.log" 2>&1 || status=$?
  echo "$status" >"$scratch/$target.status"
}

# Two targets at a time (each fuzzer uses one core), reported in order.
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge 2 ]; then
    wait -n
    running=$((running - 1))
  fi
  echo "== $target: $seconds s"
  fuzz "$target" &
  running=$((running + 1))
done
wait

failed=0
for target in "${targets[@]}"; do
  program="$root/build-fuzz/tests/fuzz/$target"
  status=$(cat "$scratch/$target.status" 2>/dev/null || echo 1)
  echo "== $target"
  tail -n 12 "$scratch/$target.log"
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "FAIL: $target exited with status $status"
    grep -E "ERROR|check failed|SUMMARY" "$scratch/$target.log" | head -n 20 || true
    for input in "$artifacts/$target"-*; do
      [ -f "$input" ] || continue
      echo "reproducer $input ($(wc -c <"$input") bytes):"
      od -An -tx1 -v "$input" | head -n 40
      echo "replay: $program $input"
    done
  fi
done
exit "$failed"
