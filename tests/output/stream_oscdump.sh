#!/usr/bin/env bash
# telvane stream against oscdump (liblo-tools) on loopback, in a network
# namespace of its own with only loopback up: a take streamed in either
# format arrives message for message with the take's values; live samples
# arrive at the capture rate (the headset's refresh rate, or --rate); a destination that cannot be used, or a receiver
# that goes away, ends the command with one line and exit code 1.
#   stream_oscdump.sh TELVANE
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
work=$(mktemp -d)
# Whatever the outcome, nothing this script started outlives it.
dump_pid= stream_pid= driver_pid=
cleanup() {
  for pid in $dump_pid $stream_pid $driver_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export TELVANE_SCENARIO= TMPDIR="$work"
mkdir -p "$HOME"
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts oscdump on port $1 writing to $2 and waits until it listens.
start_dump() {
  oscdump -L "$1" >"$2" 2>"$2.err" &
  dump_pid=$!
  for _ in $(seq 1 100); do
    if ss -lun | grep -q ":$1 "; then return 0; fi
    sleep 0.05
  done
  fail "oscdump did not start listening on $1"
}

# Lets the last datagrams arrive, then ends oscdump.
stop_dump() {
  sleep 0.5
  kill "$dump_pid"
  wait "$dump_pid" 2>/dev/null || true
  dump_pid=
}

# Each run of the program is cut off after a minute: a hang fails the test
# rather than holding it.
timeout -k 5 60 "$app" record --seconds 2 --out take.telvane
timeout -k 5 60 "$app" export take.telvane --csv take.csv
tr -d '\r' <take.csv | tail -n +2 >rows.csv
samples=$(wc -l <rows.csv)
[ "$samples" -gt 150 ] || fail "only $samples samples in two seconds"

# Compares dump lines of one address with CSV columns, row for row.
#   check ADDRESS FIRST_ARG "CSV_COLUMNS" [mirror]
# Argument FIRST_ARG onwards (1 = the first after the type tags) must equal
# the CSV columns (1-based) listed, in order; a column prefixed with "-" is
# compared negated (the VMC mirror).
check() {
  local address=$1 first=$2 columns=$3
  grep " $address " dump.txt >"lines.txt" || true
  awk -v first="$first" -v columns="$columns" -v address="$address" -v samples="$samples" '
    function abs(v) { return v < 0 ? -v : v }
    NR == FNR { rows[NR] = $0; next }
    {
      n++
      split(rows[n], row, ",")
      count = split(columns, cols, " ")
      for (c = 1; c <= count; c++) {
        col = cols[c]; sign = 1
        if (substr(col, 1, 1) == "-") { sign = -1; col = substr(col, 2) }
        want = sign * row[col]; got = $(3 + first + c - 1)
        gsub(/"/, "", got)
        if (abs(got - want) > 2e-6 + 1e-5 * abs(want)) {
          printf "%s message %d argument %d: %s, the take has %s\n", address, n, first + c - 1, got, want
          bad = 1; exit 1
        }
      }
    }
    END {
      if (bad) exit 1
      if (n != samples) { printf "%s: %d messages for %d samples\n", address, n, samples; exit 1 }
    }' rows.csv lines.txt || fail "the streamed $address does not match the take"
}

# The take in Telvane's addresses: the runtime's values as they are.
start_dump 19101 dump.txt
timeout -k 5 60 "$app" stream --take take.telvane --to osc://127.0.0.1:19101 --format telvane \
  >sent.txt
stop_dump
[ "$(cat sent.txt)" = "Sent $samples samples to osc://127.0.0.1:19101 (telvane)" ] ||
  fail "the stream's last line: $(cat sent.txt)"
check /telvane/head 1 "1 23 24 25 27 28 29 26"
check /telvane/hand/left 1 "1 9 10 11 13 14 15 12"
check /telvane/hand/right 1 "1 16 17 18 20 21 22 19"
check /telvane/tracker/0 2 "30 31 32 34 35 36 33"
check /telvane/buttons 1 "1 2 3 4"
check /telvane/axes 6 "5 6 7 8"
[ "$(grep -c ' /telvane/tracker/3 ' dump.txt)" -eq 0 ] || fail "a fourth tracker the take does not have"
echo "telvane format: $(wc -l <dump.txt) messages for $samples samples"

# The take in VMC: Unity's axes, z and the rotation's x and y mirrored.
start_dump 19102 dump.txt
timeout -k 5 60 "$app" stream --take take.telvane --to osc://127.0.0.1:19102 --format vmc
stop_dump
check /VMC/Ext/Hmd/Pos 2 "23 24 -25 -27 -28 29 26"
grep ' /VMC/Ext/Con/Pos .* "LeftHand" ' dump.txt >left.txt
mv dump.txt all.txt && mv left.txt dump.txt
check /VMC/Ext/Con/Pos 2 "9 10 -11 -13 -14 15 12"
mv all.txt dump.txt
check /VMC/Ext/T 1 "1"
for address in /VMC/Ext/Root/Pos /VMC/Ext/OK; do
  [ "$(grep -c " $address " dump.txt)" -eq "$samples" ] || fail "$address not once per sample"
done
# The room's three sensors are no body trackers: VMC does not carry them.
[ "$(grep -c ' /VMC/Ext/Tra/Pos ' dump.txt)" -eq 0 ] || fail "sensors sent as VMC trackers"
grep ' /VMC/Ext/OK ' dump.txt | awk '$3 != "i" || $4 != 1 { exit 1 }' || fail "/VMC/Ext/OK is not 1"

# Live samples at the headset's refresh rate (90 per second) for two
# seconds, then at the rate asked for.
start_dump 19103 dump.txt
timeout -k 5 60 "$app" stream --seconds 2 --to osc://127.0.0.1:19103
stop_dump
# Every grid point from 0 to 2 s inclusive, as record keeps them.
heads=$(grep -c ' /VMC/Ext/Hmd/Pos ' dump.txt)
[ "$heads" -eq 181 ] || fail "$heads live samples in two seconds at 90 Hz, not 181"
echo "live: $heads samples in two seconds"
start_dump 19107 dump.txt
timeout -k 5 60 "$app" stream --seconds 2 --rate 25 --to osc://127.0.0.1:19107
stop_dump
heads=$(grep -c ' /VMC/Ext/Hmd/Pos ' dump.txt)
[ "$heads" -eq 51 ] || fail "$heads live samples in two seconds at 25 Hz, not 51"
echo "live at --rate 25: $heads samples in two seconds"

# Destinations that cannot be used: one line on standard error, exit code 1.
expect_failure() {
  local expected=$1
  shift
  set +e
  timeout -k 5 60 "$app" "$@" >out.txt 2>err.txt
  local code=$?
  set -e
  [ "$code" -eq 1 ] || fail "exit code $code for $*"
  [ "$(wc -l <err.txt)" -eq 1 ] || fail "not one line for $*: $(cat err.txt)"
  grep -qF "$expected" err.txt || fail "for $*: $(cat err.txt)"
}
expect_failure 'telvane: cannot resolve host "no-such-host.invalid"' \
  stream --seconds 1 --to osc://no-such-host.invalid:9000
expect_failure 'telvane: port 70000 is out of range (1 to 65535)' \
  stream --seconds 1 --to osc://127.0.0.1:70000
expect_failure 'telvane: nothing listens at 127.0.0.1:19104 (connection refused)' \
  stream --take take.telvane --to osc://127.0.0.1:19104
expect_failure 'telvane: nothing listens at 127.0.0.1:19105 (connection refused)' \
  replay take.telvane --to monado-remote://127.0.0.1:19105
expect_failure 'is not a Telvane recording' \
  stream --take take.csv --to osc://127.0.0.1:19104
# A receiver that goes away while samples flow ends the stream the same way.
start_dump 19106 dump.txt
timeout -k 5 60 "$app" stream --seconds 20 --to osc://127.0.0.1:19106 >out.txt 2>err.txt &
stream_pid=$!
sleep 1
kill "$dump_pid"
wait "$dump_pid" 2>/dev/null || true
dump_pid=
set +e
wait "$stream_pid"
code=$?
set -e
stream_pid=
[ "$code" -eq 1 ] || fail "exit code $code when the receiver went away"
[ "$(cat err.txt)" = "telvane: nothing listens at 127.0.0.1:19106 (connection refused)" ] ||
  fail "when the receiver went away: $(cat err.txt)"
[ -s dump.txt ] || fail "nothing arrived before the receiver went away"

# A remote driver that takes one record and hangs up (and gives up waiting
# for a connection after ten seconds).
python3 -c '
import socket
server = socket.socket()
server.settimeout(10)
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 19108))
server.listen(1)
print("listening", flush=True)
connection, _ = server.accept()
connection.recv(376)
connection.close()
' >driver.txt &
driver_pid=$!
for _ in $(seq 1 100); do
  if grep -q listening driver.txt; then break; fi
  sleep 0.05
done
set +e
timeout -k 5 60 "$app" replay take.telvane --to monado-remote://127.0.0.1:19108 >out.txt 2>err.txt
code=$?
set -e
wait "$driver_pid" || true
driver_pid=
[ "$code" -eq 1 ] || fail "exit code $code when the driver went away"
[ "$(wc -l <err.txt)" -eq 1 ] || fail "not one line when the driver went away: $(cat err.txt)"
grep -q '^telvane: the receiver at 127.0.0.1:19108 went away' err.txt ||
  fail "when the driver went away: $(cat err.txt)"
echo "bad destinations: one line each"
