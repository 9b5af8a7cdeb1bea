#!/usr/bin/env bash
# The OpenXR API layer against the OpenXR test runtime, run through
# run_isolated.sh:
# 1. Our own OpenXR link as the application ("telvane record --runtime=openxr")
#    with the layer replaying a take made without a headset and recording
#    what the link was given: the link's take follows the replayed one sample
#    for sample (poses, losses, joints, inputs), and so does the layer's;
#    record mode alone keeps an ordinary take of what the runtime gave.
# 2. hello_xr (Vulkan) with the API dump layer above ours: the take holds
#    the left menu button from 1 s on, which hello_xr binds to quitting: it
#    asks to end its session at its first frame at or after 1 s of its own
#    clock (time zero at its first xrWaitFrame), and not without the take.
# 3. Trouble: a missing take, a damaged one, an unknown option and a record
#    destination that exists each give one line and pass the calls through;
#    the replayed take is never changed and nothing is made beside it.
#   layer_replay.sh TELVANE TOOL LAYER_DIR
set -euo pipefail
app=$(realpath "$1")
tool=$(realpath "$2")
layer_dir=$(realpath "$3")
dump_manifests=/usr/share/openxr/1/api_layers/explicit.d
work=$(mktemp -d)
hello_pid=
cleanup() {
  if [ -n "$hello_pid" ]; then kill "$hello_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" TELVANE_SCENARIO= TMPDIR="$work"
mkdir -p "$HOME" "$work/takes"
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# The layer's lines on standard error (the runtime writes its own there too).
layer_lines() { grep -c '^telvane: XR_APILAYER_TELVANE_replay: ' "$1" || true; }

export XR_API_LAYER_PATH="$layer_dir" XR_ENABLE_API_LAYERS=XR_APILAYER_TELVANE_replay
"$tool" make takes/take.telvane
before=$(sha256sum takes/take.telvane)

# 1. Our own OpenXR link, replayed into and recorded by the layer.
TELVANE_REPLAY_TAKE=takes/take.telvane TELVANE_RECORD_TAKE=given.telvane \
  timeout -k 5 60 "$app" record --runtime=openxr --rate 90 --seconds 2.5 --out got.telvane \
  >/dev/null 2>link.err || fail "the recording failed: $(cat link.err)"
[ "$(layer_lines link.err)" -eq 0 ] || fail "the layer complained: $(cat link.err)"
"$tool" check-app takes/take.telvane got.telvane || fail "the link was not given the take"
"$tool" check-recorded takes/take.telvane given.telvane || fail "the layer's take is not the take"
# Record mode alone keeps the runtime's view: an ordinary take.
TELVANE_RECORD_TAKE=alone.telvane timeout -k 5 60 "$app" record --runtime=openxr --seconds 0.5 \
  --out alone-link.telvane >/dev/null 2>alone.err || fail "the recording failed: $(cat alone.err)"
[ "$(layer_lines alone.err)" -eq 0 ] || fail "the layer complained: $(cat alone.err)"
samples=$("$app" info alone.telvane | awk '/^Samples:/ { print $2 }')
[ "${samples:-0}" -ge 20 ] || fail "record mode kept ${samples:-no} samples"

# 2. hello_xr with the API dump layer above ours, kept running by an open
# standard input (it quits at the end of it).
command -v hello_xr >/dev/null || fail "hello_xr is missing: run scripts/install-deps.sh"
[ -f "$dump_manifests/XrApiLayer_api_dump.x86_64-linux-gnu.json" ] ||
  fail "the API dump layer is missing: run scripts/install-deps.sh"
mkfifo hello.in
run_hello() {  # run_hello LOG: starts hello_xr, its standard input held open
  hello_xr -g Vulkan2 <hello.in >"$1" 2>&1 &
  hello_pid=$!
  exec 4>hello.in
}
end_hello() {
  exec 4>&-
  if [ -n "$hello_pid" ]; then kill "$hello_pid" 2>/dev/null || true; wait "$hello_pid" || true; fi
  hello_pid=
}
ended_within() {  # ended_within SECONDS
  for _ in $(seq 1 $(($1 * 20))); do
    kill -0 "$hello_pid" 2>/dev/null || return 0
    sleep 0.05
  done
  return 1
}
(
  export XR_API_LAYER_PATH="$layer_dir:$dump_manifests"
  export XR_ENABLE_API_LAYERS=XR_APILAYER_LUNARG_api_dump:XR_APILAYER_TELVANE_replay
  export XR_API_DUMP_EXPORT_TYPE=text XR_API_DUMP_FILE_NAME="$work/dump.txt"
  export TELVANE_REPLAY_TAKE=takes/take.telvane TELVANE_RECORD_TAKE=hello.telvane
  run_hello hello.log
  ended_within 20 || fail "hello_xr did not quit when the take pressed its menu button"
  wait "$hello_pid" || fail "hello_xr failed: $(tail -5 hello.log)"
  end_hello
)
grep -q '^XrResult xrRequestExitSession' dump.txt ||
  fail "hello_xr ended without asking to (see hello.log): $(tail -3 hello.log)"
"$tool" check-recorded takes/take.telvane hello.telvane || fail "hello_xr was not given the take"
zero=$("$tool" first-time hello.telvane)
/usr/bin/python3 - dump.txt "$zero" <<'PY' || fail "hello_xr quit at the wrong time"
import sys
zero = int(sys.argv[2])
times, asked, locates = [], None, 0
for line in open(sys.argv[1]):
    if line.startswith("XrResult xrLocateSpace"):
        locates += 1
    if "viewLocateInfo->displayTime = " in line:
        times.append(int(line.split("=")[1]))
    elif line.startswith("XrResult xrRequestExitSession"):
        asked = len(times)
        break
# hello_xr syncs its actions before it waits for the next frame: the inputs
# it reads are those of the frame it drew last.
last, before = times[asked - 1], times[asked - 2]
print(f"{len(times)} frames drawn; quit after the frame at {(last - zero) / 1e9:.3f} s "
      f"(the one before at {(before - zero) / 1e9:.3f} s)")
# The dump layer sits above ours: it sees every space hello_xr locates in
# every frame, though ours answers them without asking the runtime.
if locates < 2 * len(times):
    sys.exit(f"the dump saw {locates} xrLocateSpace calls in {len(times)} frames")
sys.exit(0 if last - zero >= 1_000_000_000 > before - zero else 1)
PY
# Without the take the menu stays untouched: hello_xr runs on.
run_hello hello-alone.log
! ended_within 2 || fail "hello_xr quit without the take: $(tail -3 hello-alone.log)"
end_hello

# 3. Trouble gives one line and the calls pass through.
printf 'not a take at all' >takes/damaged.telvane
touch exists.telvane
check_trouble() {  # check_trouble EXPECTED-LINE-START VARIABLE=VALUE...
  local expected=$1
  shift
  rm -f pass.telvane
  env "$@" timeout -k 5 60 "$app" record --runtime=openxr --seconds 0.3 --out pass.telvane \
    >/dev/null 2>trouble.err || fail "the recording failed with $*: $(cat trouble.err)"
  [ "$(layer_lines trouble.err)" -eq 1 ] || fail "not one line with $*: $(cat trouble.err)"
  grep -q "^telvane: XR_APILAYER_TELVANE_replay: $expected" trouble.err ||
    fail "unexpected line with $*: $(cat trouble.err)"
}
check_trouble "cannot replay takes/missing.telvane: .*; every call passes to the runtime$" \
  TELVANE_REPLAY_TAKE=takes/missing.telvane
check_trouble "cannot replay takes/damaged.telvane: .*; every call passes to the runtime$" \
  TELVANE_REPLAY_TAKE=takes/damaged.telvane
check_trouble "unknown option TELVANE_REPLAY_LOOPS; every call passes to the runtime$" \
  TELVANE_REPLAY_TAKE=takes/take.telvane TELVANE_REPLAY_LOOPS=1
check_trouble "TELVANE_REPLAY_START must be a number of seconds from 0 up, not \"-1\"" \
  TELVANE_REPLAY_TAKE=takes/take.telvane TELVANE_REPLAY_START=-1
check_trouble "cannot record exists.telvane: exists.telvane: the file exists$" \
  TELVANE_REPLAY_TAKE=takes/take.telvane TELVANE_RECORD_TAKE=exists.telvane
[ ! -s exists.telvane ] || fail "the existing record destination was written"
[ "$(sha256sum takes/take.telvane)" = "$before" ] || fail "the replayed take was changed"
[ "$(ls takes)" = "$(printf 'damaged.telvane\ntake.telvane')" ] ||
  fail "files were made beside the takes: $(ls takes)"
echo "layer replay: passed"
