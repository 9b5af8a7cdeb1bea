#!/usr/bin/env bash
# The Scene window draws each device where its camera model says: with a
# still headset, still trackers and two sensors, for each view (the first
# start's orbit, "Top", "Front", "Side"), the pixel of the window's picture
# at every device's reported point (layout report, kind ScenePoint) has the
# device's colour, unless a nearer device or the colour key covers it. The
# screenshots are kept (scene_<view>.png).
source "$(dirname "$0")/lib_xvfb.sh"
begin_test "$@"
mkdir -p "$artifacts"

cat >"$work/still.json" <<'JSON'
{
  "description": "Nothing moves: a headset, both controllers, two sensors and three trackers standing in the room.",
  "motion": false,
  "sensorCount": 2,
  "trackers": [
    {"name": "Post A", "role": "waist", "motion": "still", "offset": [1.2, 0.9, -0.8]},
    {"name": "Post B", "role": "left foot", "motion": "still", "offset": [-1.0, 0.2, 0.9]},
    {"name": "Post C", "role": "camera", "motion": "still", "offset": [0.2, 2.2, 1.4]}
  ]
}
JSON

report="$work/layout.json"
TELVANE_SCENARIO="$work/still.json" TELVANE_LAYOUT_REPORT="$report" \
  "$app" >"$work/stdout.txt" 2>"$work/stderr.txt" &
APP_PID=$!
id=$(wait_window Telvane 30) || fail "no window"
wait_file "$report" 30 || fail "no layout report"

# Checks the screenshot $1 against the points of report $2.
check_points() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import json, subprocess, sys
shot, report = sys.argv[1:3]
items = json.load(open(report))["items"]
scene = [i for i in items if i["window"] == "Scene"]
points = [i for i in scene if i["kind"] == "ScenePoint"]
picture = next(i for i in scene if i["kind"] == "ScenePicture")
key = next(i for i in scene if i["kind"] == "SceneKey")
if len(points) < 8:
    sys.exit(f"only {len(points)} devices reported: {[p['label'] for p in points]}")
ppm = subprocess.run(["convert", shot, "ppm:-"], check=True, capture_output=True).stdout
parts = ppm.split(b"\n", 3)
width, height = map(int, parts[1].split())
pixels = parts[3]
def pixel(x, y):
    o = 3 * (y * width + x)
    return tuple(pixels[o:o + 3])
def inside(x, y, r, margin=0):
    return r["x"] - margin <= x <= r["x"] + r["w"] + margin and r["y"] - margin <= y <= r["y"] + r["h"] + margin
checked, problems = [], []
for p in points:
    x, y = round(p["x"]), round(p["y"])
    colour_text, depth, state = p["value"].split()
    depth = float(depth)
    if state != "tracked" or not inside(x, y, picture, -4) or inside(x, y, key, 4):
        continue
    # A nearer device drawn over this one hides it.
    if any(q is not p and abs(q["x"] - p["x"]) < 14 and abs(q["y"] - p["y"]) < 14 and
           float(q["value"].split()[1]) < depth for q in points):
        continue
    want = tuple(int(colour_text[i:i + 2], 16) for i in (1, 3, 5))
    got = pixel(x, y)
    # Faces are shaded: the pixel is the colour times a factor, give or take.
    k = sum(a * b for a, b in zip(got, want)) / max(1, sum(b * b for b in want))
    off = max(abs(g - k * w) for g, w in zip(got, want))
    if not (0.4 <= k <= 1.1 and off <= 40):
        problems.append(f"{p['label']} at ({x}, {y}): pixel {got}, device colour {want}")
    checked.append(p["label"])
print(f"checked {len(checked)} devices: {', '.join(checked)}")
if len(checked) < 4:
    problems.append(f"only {len(checked)} devices could be checked")
if problems:
    sys.exit("\n".join(problems))
PY
}

for view in Orbit Top Front Side; do
  if [ "$view" != Orbit ]; then
    read -r x y <<<"$(item_centre "$report" Scene "$view")"
    xdotool mousemove --window "$id" "$x" "$y" click 1
    sleep 0.5
    fresh_report
  fi
  shot="$artifacts/scene_${view,,}.png"
  import -window "$id" "$shot"
  cp "$report" "$artifacts/scene_${view,,}.json"
  check_points "$shot" "$report" || fail "view $view: devices are not where the camera puts them"
done
echo "PASS"
