#!/usr/bin/env bash
# telvane replay against the OpenXR test runtime's remote driver: a take
# recorded from the virtual headset is fed in while "telvane record
# --runtime=openxr" records what the runtime reports; the head and hand paths
# (and the buttons and triggers) must be the take's. Run through
# run_isolated.sh (a network namespace with only loopback, the runtime's
# manifest and a scratch configuration folder).
#   replay_into_monado.sh TELVANE
set -euo pipefail
app=$(realpath "$1")
work=$(mktemp -d)
record_pid=
cleanup() {
  if [ -n "$record_pid" ]; then kill "$record_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" TELVANE_SCENARIO= TMPDIR="$work"
mkdir -p "$HOME"
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Each run of the program is cut off after a minute: a hang fails the test
# rather than holding it.
timeout -k 5 60 "$app" record --runtime=virtual --seconds 3 --out take.telvane
timeout -k 5 60 "$app" export take.telvane --csv take.csv

# The recording starts the runtime in its own process; its remote driver
# listens on port 4242 once the session runs.
timeout -k 5 60 "$app" record --runtime=openxr --seconds 8 --out got.telvane 2>record.err &
record_pid=$!
for _ in $(seq 1 200); do
  if ss -ltn | grep -q ':4242 '; then break; fi
  sleep 0.05
done
ss -ltn | grep -q ':4242 ' || fail "the remote driver never listened: $(cat record.err)"
sleep 0.5
timeout -k 5 60 "$app" replay take.telvane --to monado-remote://127.0.0.1:4242
wait "$record_pid" || fail "the OpenXR recording failed: $(cat record.err)"
record_pid=
timeout -k 5 60 "$app" export got.telvane --csv got.csv

python3 - take.csv got.csv <<'PY' || fail "the runtime did not report the replayed take"
import csv, math, sys

def rows(path):
    with open(path, newline="") as f:
        reader = csv.reader(f)
        header = [h.strip() for h in next(reader)]
        return header, [[float(v) if v.strip() else 0.0 for v in row] for row in reader]

header, take = rows(sys.argv[1])
_, got = rows(sys.argv[2])
col = {name: i for i, name in enumerate(header)}
def pose(row, prefix, pos):
    p = [row[col[f"{prefix}{pos}{a}"]] for a in "XYZ"]
    q = [row[col[f"{prefix}Orientation{a}"]] for a in "WXYZ"]
    if q[0] < 0:
        q = [-v for v in q]  # a quaternion and its negation are one rotation
    return p + q
DEVICES = [("Head", "Pos"), ("LeftTouch", "Pos"), ("RightTouch", "Pos")]
TOLERANCE = 1e-4  # metres and quaternion components: the fed values, as floats
def close(a, b):
    return all(abs(x - y) <= TOLERANCE for x, y in zip(a, b))
take_heads = [pose(r, "Head", "Pos") for r in take]

# Each recorded sample during the replay shows one fed record: its head is a
# take sample's head, and its hands, triggers and face buttons are those of
# that sample or of one up to three away: the runtime may take newer records
# between the head and the hands, and a replay that woke late sends the
# records it owes at once.
BUTTONS = 0x1 | 0x2 | 0x100 | 0x200  # A, B, X, Y
matched = []
problems = []
# A capture thread descheduled between reading the head and the hands sees
# hands any number of records later: a few such samples are allowed, not more.
mixed = []
started = False
for n, row in enumerate(got):
    head = pose(row, "Head", "Pos")
    hits = [i for i, h in enumerate(take_heads) if close(head, h)]
    if not hits:
        if started:
            problems.append(f"recorded sample {n}: head {head} is on no take sample")
        continue
    started = True
    i = hits[0]
    ok = False
    for j in sorted(range(i - 3, i + 4), key=lambda j: abs(j - i)):
        if 0 <= j < len(take) and all(
                close(pose(row, d, p), pose(take[j], d, p)) for d, p in DEVICES[1:]) and \
                all(abs(row[col[k]] - take[j][col[k]]) <= 1e-4
                    for k in ("LeftIndexTrigger", "RightIndexTrigger",
                              "LeftHandTrigger", "RightHandTrigger")) and \
                (int(row[col["TouchButtons"]]) & BUTTONS) == (int(take[j][col["TouchButtons"]]) & BUTTONS):
            ok = True
            break
    if not ok:
        mixed.append(f"recorded sample {n}: hands, triggers or buttons differ from take sample {i}")
    matched.append(i)

if not matched:
    problems.append("no recorded sample shows the replayed take")
else:
    # The replay went through the whole take, in order.
    backwards = sum(1 for a, b in zip(matched, matched[1:]) if b < a)
    if backwards:
        problems.append(f"{backwards} steps backwards through the take")
    if matched[0] > 10 or matched[-1] < len(take) - 2:
        problems.append(f"the replay covered take samples {matched[0]} to {matched[-1]} of {len(take)}")
    distinct = len(set(matched))
    if distinct < 0.8 * len(take):
        problems.append(f"only {distinct} of {len(take)} take samples were seen")
if len(mixed) > 0.01 * len(got):
    problems.extend(mixed)
for p in problems[:10]:
    print(p, file=sys.stderr)
print(f"{len(matched)} recorded samples on the take's path, {len(set(matched))} of {len(take)} "
      f"take samples seen, {len(problems)} problems")
sys.exit(1 if problems else 0)
PY
