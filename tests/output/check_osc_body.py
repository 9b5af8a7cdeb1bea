"""Checks what an OSC receiver got from streaming a full-body take against
the take's long-form table: every sample one bundle; in VMC the head, the
controllers, one tracker per body tracker with a serial that never changes
(and no room sensor), and both hands' bones with local poses computed from
the joints; in the Telvane format every device, joint and the gaze with
their flags.
    check_osc_body.py vmc|telvane RECEIVED.jsonl TABLE.csv"""
import csv
import json
import math
import sys

form, received_path, table_path = sys.argv[1:4]
bundles = [json.loads(line) for line in open(received_path)]
samples = {}
with open(table_path, newline="") as f:
    for row in csv.DictReader(f):
        samples.setdefault(int(row["sample"]), {})[row["device"]] = row

problems = []


def fail(text):
    problems.append(text)


def pose(row):
    return [float(row[k]) for k in ("x", "y", "z", "qx", "qy", "qz", "qw")]


def close(a, b, tolerance=2e-6):
    return len(a) == len(b) and all(abs(x - y) <= tolerance * max(1.0, abs(y)) for x, y in zip(a, b))


def mirrored(p):
    x, y, z, qx, qy, qz, qw = p
    return [x, y, -z, -qx, -qy, qz, qw]


def multiply(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return [aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz]


def rotate(q, v):
    x, y, z, w = multiply(multiply(q, [v[0], v[1], v[2], 0.0]), [-q[0], -q[1], -q[2], q[3]])
    return [x, y, z]


def local(parent, child):
    inverse = [-parent[3], -parent[4], -parent[5], parent[6]]
    offset = [child[i] - parent[i] for i in range(3)]
    return rotate(inverse, offset) + multiply(inverse, child[3:7])


def valid(row):
    return row["position_valid"] == "1" and row["orientation_valid"] == "1"


def flags(row):
    return ((row["orientation_valid"] == "1") * 1 | (row["position_valid"] == "1") * 2 |
            (row["orientation_tracked"] == "1") * 4 | (row["position_tracked"] == "1") * 8)


def values(message, first=1):
    return [a["value"] for a in message["args"][first:]]


JOINTS = ["palm", "wrist", "thumb_metacarpal", "thumb_proximal", "thumb_distal", "thumb_tip",
          "index_metacarpal", "index_proximal", "index_intermediate", "index_distal", "index_tip",
          "middle_metacarpal", "middle_proximal", "middle_intermediate", "middle_distal",
          "middle_tip", "ring_metacarpal", "ring_proximal", "ring_intermediate", "ring_distal",
          "ring_tip", "little_metacarpal", "little_proximal", "little_intermediate",
          "little_distal", "little_tip"]
FINGERS = [("Thumb", "thumb_metacarpal", "wrist"), ("Thumb", "thumb_proximal", "thumb_metacarpal"),
           ("Thumb", "thumb_distal", "thumb_proximal")]
for finger in ("index", "middle", "ring", "little"):
    FINGERS += [(finger.capitalize(), f"{finger}_proximal", "wrist"),
                (finger.capitalize(), f"{finger}_intermediate", f"{finger}_proximal"),
                (finger.capitalize(), f"{finger}_distal", f"{finger}_intermediate")]
PARTS = ["Proximal", "Intermediate", "Distal"]


def bone_names(side):
    return [f"{side}{finger}{PARTS[i % 3]}" for i, (finger, _, _) in enumerate(FINGERS)]


if len(bundles) != len(samples):
    fail(f"{len(bundles)} bundles for {len(samples)} samples")
serials = None
for n, bundle in enumerate(bundles):
    rows = samples.get(n, {})
    by_address = {}
    for m in bundle:
        by_address.setdefault(m["address"], []).append(m)
    trackers = [r for r in rows.values() if r["role"] not in ("head", "left hand", "right hand",
                                                               "sensor", "gaze")
                and not r["device"].startswith(("left hand ", "right hand "))]
    if form == "vmc":
        head = by_address.get("/VMC/Ext/Hmd/Pos", [])
        if len(head) != 1 or not close(values(head[0]), mirrored(pose(rows["head"]))):
            fail(f"sample {n}: head {head}")
        sent = by_address.get("/VMC/Ext/Tra/Pos", [])
        wanted = [mirrored(pose(r)) for r in trackers if valid(r)]
        if len(sent) != len(wanted):
            fail(f"sample {n}: {len(sent)} trackers sent, the take has {len(wanted)}")
        for m in sent:
            if not any(close(values(m), w) for w in wanted):
                fail(f"sample {n}: tracker {m['args'][0]['value']} is on no tracker of the take")
        names = sorted(m["args"][0]["value"] for m in sent)
        if serials is None:
            serials = names
        elif names != serials:
            fail(f"sample {n}: tracker serials {names}, before {serials}")
        bones = {m["args"][0]["value"]: values(m) for m in by_address.get("/VMC/Ext/Bone/Pos", [])}
        for side, hand in (("Left", "left hand"), ("Right", "right hand")):
            joints = {j: rows.get(f"{hand} {j}") for j in JOINTS}
            if joints["wrist"] is None:
                if any(b.startswith(side) for b in bones):
                    fail(f"sample {n}: {side} bones of a hand not tracked")
                continue
            if not close(bones.get(f"{side}Hand", []), mirrored(pose(joints["wrist"]))):
                fail(f"sample {n}: {side}Hand {bones.get(side + 'Hand')}")
            for name, (_, joint, parent) in zip(bone_names(side), FINGERS):
                want = mirrored(local(pose(joints[parent]), pose(joints[joint])))
                if not close(bones.get(name, []), want, 2e-5):
                    fail(f"sample {n}: {name} {bones.get(name)} against {want}")
        for address in ("/VMC/Ext/Root/Pos", "/VMC/Ext/OK", "/VMC/Ext/T"):
            if len(by_address.get(address, [])) != 1:
                fail(f"sample {n}: {address} not once")
    else:
        devices = by_address.get("/telvane/device/0", [])
        listed = [m for a, ms in by_address.items() if a.startswith("/telvane/device/") for m in ms]
        if len(listed) != len(trackers):
            fail(f"sample {n}: {len(listed)} devices sent, the take has {len(trackers)}")
        for m in listed:
            args = m["args"]
            types = "".join(a["type"] for a in args)
            if types != "dsssfffffffi":
                fail(f"sample {n}: {m['address']} types {types}")
                continue
            if not any(close([a["value"] for a in args[4:11]], pose(r)) and args[11]["value"] == flags(r)
                       for r in trackers):
                fail(f"sample {n}: {m['address']} {args[1]['value']} is on no device of the take")
        for side, hand in (("left", "left hand"), ("right", "right hand")):
            sent = by_address.get(f"/telvane/joints/{side}", [])
            if len(sent) != 1:
                fail(f"sample {n}: /telvane/joints/{side} not once")
                continue
            args = sent[0]["args"]
            types = "".join(a["type"] for a in args)
            if types != "di" + "ffffffffi" * 26:
                fail(f"sample {n}: joints types {types[:20]}...")
                continue
            tracked = rows.get(f"{hand} wrist") is not None
            if args[1]["value"] != (1 if tracked else 0):
                fail(f"sample {n}: {side} hand active {args[1]['value']}")
            for k, joint in enumerate(JOINTS if tracked else []):
                row = rows[f"{hand} {joint}"]
                got = [a["value"] for a in args[2 + 9 * k:2 + 9 * k + 9]]
                if not close(got[:7], pose(row)) or not close([got[7]], [float(row["radius"])]) \
                        or got[8] != flags(row):
                    fail(f"sample {n}: {side} {joint} {got}")
        gaze = by_address.get("/telvane/gaze", [])
        if len(gaze) != 1 or not close(values(gaze[0])[:7], pose(rows["eye gaze"])) \
                or values(gaze[0])[7] != flags(rows["eye gaze"]):
            fail(f"sample {n}: gaze {gaze}")
        head = by_address.get("/telvane/head", [])
        if len(head) != 1 or head[0]["args"][0]["type"] != "d" or \
                abs(head[0]["args"][0]["value"] - float(rows["head"]["time"])) > 1e-6:
            fail(f"sample {n}: head time {head}")

for p in problems[:12]:
    print(p, file=sys.stderr)
print(f"{form}: {len(bundles)} bundles for {len(samples)} samples, {len(problems)} problems")
sys.exit(1 if problems else 0)
