#!/usr/bin/env bash
# `telvane record --rate 250` on the OpenXR test runtime, whose remote driver
# a feeder drives with a head walking a circle at 1 radian per second: the
# take holds every point of the capture grid, and the head's angle on the
# circle advances with the grid times: each sample's Time is when the runtime
# had the head there, to within 50 ms of motion, over the whole take (no
# drift, no shifted or dropped points). Run through run_isolated.sh.
# Usage: e2e_record_rate.sh <telvane> <artifacts-dir> <feeder>
set -euo pipefail
here=$(dirname "$(realpath "$0")")
app=$(realpath "$1")
artifacts=$(realpath -m "$2/openxr_record_rate")
feeder_program=$(realpath "$3")
source "$here/../support/run_private.sh"
work=$(mktemp -d)
FEEDER_PID=
trap '[ -z "$FEEDER_PID" ] || kill "$FEEDER_PID" 2>/dev/null || true; rm -rf "$work"' EXIT
use_private_folders "$work"
mkdir -p "$artifacts"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The feeder waits for the runtime, which the recording starts.
"$feeder_program" 30 >"$artifacts/feeder.txt" 2>&1 &
FEEDER_PID=$!
"$app" record --runtime=openxr --rate 250 --seconds 4 --out "$work/take.telvane" \
  >"$artifacts/record.txt" 2>&1 || fail "record failed: $(cat "$artifacts/record.txt")"
"$app" export "$work/take.telvane" --csv "$work/take.csv" >>"$artifacts/record.txt" 2>&1 ||
  fail "export failed: $(cat "$artifacts/record.txt")"
cp "$work/take.csv" "$artifacts/take.csv"
/usr/bin/python3 "$here/../e2e/take_grid_check.py" "$work/take.telvane" 250 ||
  fail "the take misses grid points"

# The feeder starts its circle when it connects, which may be after the
# runtime's first frames: the check starts where the head first moved. From
# there the head's angle, unwrapped, minus the grid time stays within 0.05
# radians (50 ms of motion) of its value at that start.
tr -d '\r' <"$work/take.csv" | awk -F, '
  function unwrap(a) { while (a - last_angle > 3.14159265) a -= 6.28318531
                       while (a - last_angle < -3.14159265) a += 6.28318531
                       return a }
  NR > 1 {
    t = $1; x = $23; z = $25
    r = sqrt(x * x + z * z)
    if (r < 0.49) next
    a = atan2(z, x)
    if (!started) { started = 1; last_angle = a; offset = a - t; first = t; next }
    a = unwrap(a); last_angle = a
    d = a - t - offset
    if (d > 0.05 || d < -0.05) {
      printf "at %.4f s the head is %.4f radians off the fed motion\n", t, d; bad = 1; exit 1
    }
    n++; if (d * d > worst * worst) worst = d
  }
  END {
    if (bad) exit 1
    if (n < 500) { print "the head moved on the circle in only " n " samples"; exit 1 }
    printf "%d samples from %.3f s follow the fed motion; largest deviation %.4f radians\n", n, first, worst
  }' || fail "the recorded head does not follow the fed motion at its grid times"
echo "PASS"
