#!/usr/bin/env bash
# A full-body take (trackers, both hands' joints, the gaze) streamed in both
# OSC formats to an osc.js receiver (npm `osc`) and to oscdump, in a network
# namespace of its own with only loopback up; what arrives is checked against
# the take's long-form table (check_osc_body.py).
#   stream_body.sh TELVANE
set -euo pipefail
if [ "${TELVANE_NETWORK_ISOLATED:-}" != 1 ]; then
  export TELVANE_NETWORK_ISOLATED=1
  if [ "$(id -u)" -eq 0 ]; then
    exec unshare -n bash "$0" "$@"
  else
    exec unshare -rn bash "$0" "$@"
  fi
fi
ip link set lo up
app=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
tools="$here/../../.tools"
[ -f "$tools/node_modules/osc/package.json" ] || {
  echo "FAIL: osc.js is missing: run scripts/install-deps.sh" >&2
  exit 1
}
work=$(mktemp -d)
receiver_pid=
cleanup() {
  if [ -n "$receiver_pid" ]; then
    kill "$receiver_pid" 2>/dev/null || true
    wait "$receiver_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
export TELVANE_SCENARIO="$here/../../runtime/virtual/scenarios/full-body.json" TMPDIR="$work"
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

timeout -k 5 60 "$app" record --seconds 1 --rate 60 --out take.telvane >/dev/null
timeout -k 5 60 "$app" export take.telvane --table table.csv >/dev/null

# Streams the take in format $1 to an osc.js receiver, then checks it.
receive() {
  local format=$1 port=$2
  node "$here/osc_receive.js" "$tools" "$port" "$format.jsonl" >"$format.out" 2>&1 &
  receiver_pid=$!
  for _ in $(seq 1 100); do
    if grep -q listening "$format.out"; then break; fi
    sleep 0.05
  done
  grep -q listening "$format.out" || fail "the osc.js receiver did not start: $(cat "$format.out")"
  timeout -k 5 60 "$app" stream --take take.telvane --to "osc://127.0.0.1:$port" --format "$format"
  sleep 0.5
  kill "$receiver_pid"
  wait "$receiver_pid" 2>/dev/null || true
  receiver_pid=
  /usr/bin/python3 "$here/check_osc_body.py" "$format" "$format.jsonl" table.csv ||
    fail "the $format messages do not match the take"
}
receive vmc 19201
receive telvane 19202

# oscdump (liblo) reads the same: per sample five trackers, 32 hand bones,
# and no room sensor among the trackers.
oscdump -L 19203 >dump.txt 2>dump.err &
receiver_pid=$!
for _ in $(seq 1 100); do
  if ss -lun | grep -q ":19203 "; then break; fi
  sleep 0.05
done
timeout -k 5 60 "$app" stream --take take.telvane --to osc://127.0.0.1:19203 --format vmc
sleep 0.5
kill "$receiver_pid"
wait "$receiver_pid" 2>/dev/null || true
receiver_pid=
samples=$(($(grep -c ',head,' table.csv)))
trackers=$(grep -c ' /VMC/Ext/Tra/Pos ' dump.txt || true)
bones=$(grep -c ' /VMC/Ext/Bone/Pos ' dump.txt || true)
[ "$trackers" -eq $((5 * samples)) ] || fail "oscdump: $trackers trackers for $samples samples"
[ "$bones" -eq $((32 * samples)) ] || fail "oscdump: $bones bones for $samples samples"
! grep ' /VMC/Ext/Tra/Pos ' dump.txt | grep -q '"Tracker[0-9]"' || fail "a room sensor sent as a tracker"
echo "oscdump: $trackers trackers and $bones bones for $samples samples"
