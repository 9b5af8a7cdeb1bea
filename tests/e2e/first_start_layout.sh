#!/usr/bin/env bash
# A first start (no imgui.ini): from the program's layout report, every window
# lies inside the 1280x800 main window below the menu bar, no two overlap, the
# Scene takes the most room, the transport strip's controls are all in view
# and the status bar is one line; a screenshot is kept for a person to look
# at. Then, after the main window is shrunk (also to 640x400, where every
# transport button stays in view), every title bar is still inside it, also
# in the settings file written at exit.
source "$(dirname "$0")/lib_xvfb.sh"
begin_test "$@"
mkdir -p "$artifacts"

report="$work/layout.json"
TELVANE_LAYOUT_REPORT="$report" "$app" >"$work/stdout.txt" 2>"$work/stderr.txt" &
APP_PID=$!
id=$(wait_window Telvane 30) || fail "no window"
wait_file "$report" 30 || fail "no layout report"
cp "$report" "$artifacts/first_start_layout.json"
screenshot "$artifacts/first_start.png"

/usr/bin/python3 - "$report" <<'PY' || fail "the first start's layout is not clean"
import itertools, json, sys
report = json.load(open(sys.argv[1]))
problems = []
display = report["display"]
if (display["w"], display["h"]) != (1280, 800):
    problems.append(f"display {display}")
windows = {w["name"]: w for w in report["windows"]}
expected = {"##MainMenuBar", "##StatusBar", "Scene", "Playback", "Headset", "Controllers",
            "Room Layout", "Devices", "Output"}
if set(windows) != expected:
    problems.append(f"windows {sorted(windows)}, expected {sorted(expected)}")
def inside(r, area):
    return (r["x"] >= area["x"] - 0.5 and r["y"] >= area["y"] - 0.5 and
            r["x"] + r["w"] <= area["x"] + area["w"] + 0.5 and
            r["y"] + r["h"] <= area["y"] + area["h"] + 0.5)
screen = {"x": 0, "y": 0, "w": display["w"], "h": display["h"]}
for w in windows.values():
    if not inside(w, screen):
        problems.append(f"window {w['name']} reaches outside the main window: {w}")
    # The windows beside the Scene scroll; the Scene fits its picture.
    if w["collapsed"] or (w["name"] == "Scene" and w["contentClipped"]):
        problems.append(f"window {w['name']} is collapsed or too small for its content")
for a, b in itertools.combinations(windows.values(), 2):
    dx = min(a["x"] + a["w"], b["x"] + b["w"]) - max(a["x"], b["x"])
    dy = min(a["y"] + a["h"], b["y"] + b["h"]) - max(a["y"], b["y"])
    if dx > 0 and dy > 0:
        problems.append(f"{a['name']} and {b['name']} overlap by {dx}x{dy}")
def area(w):
    return w["w"] * w["h"]
largest = max((w for w in windows.values() if not w["name"].startswith("##")), key=area)
if largest["name"] != "Scene" or area(largest) < 0.3 * display["w"] * display["h"]:
    problems.append(f"the largest window is {largest['name']} ({area(largest)} square pixels)")
if windows["##StatusBar"]["h"] > 30:
    problems.append(f"the status bar takes more than one line: {windows['##StatusBar']}")
items = report["items"]
if len(items) < 40:
    problems.append(f"only {len(items)} items reported")
# The side windows scroll; the transport strip's first lines never do.
strip = {"Record", "Play", "Stop", "Pause", "Open", "Mode", "Top", "Front", "Side", "Head",
         "Follow head", "Save Picture"}
for item in items:
    where = f"{item['window']}: {item['kind']} {item['label']!r} {item['value']!r}"
    if item["window"] not in ("Playback", "Scene") or item["label"] not in strip:
        continue
    if item["clipped"]:
        problems.append(f"cut off: {where}")
    if not inside(item, windows[item["window"]]):
        problems.append(f"outside its window: {where}")
missing = strip - {i["label"] for i in items if i["window"] in ("Playback", "Scene")}
if missing:
    problems.append(f"not in the transport strip: {sorted(missing)}")
for p in problems:
    print(p, file=sys.stderr)
print(f"{len(windows)} windows, {len(items)} items, {len(problems)} problems")
sys.exit(1 if problems else 0)
PY

# The status bar names the runtime link and the capture rate asked for.
status=$(window_texts "$report" "##StatusBar")
grep -Eq "^Runtime: virtual headset, version .*Capture: (90 Hz|[0-9.]+ of 90 Hz achieved).*Live$" <<<"$status" ||
  fail "the status bar says: $status"

# Shrink the main window: the untouched default layout fits itself to it,
# and when the main window grows again the layout is the first start's.
xdotool windowsize "$id" 900 600
wait_display_size 900 600
screenshot "$artifacts/first_start_shrunk.png"
cp "$report" "$artifacts/first_start_shrunk.json"
xdotool windowsize "$id" 640 400
wait_display_size 640 400
screenshot "$artifacts/first_start_640x400.png"
/usr/bin/python3 - "$report" <<'PY' || fail "a transport button is out of reach at 640x400"
import json, sys
report = json.load(open(sys.argv[1]))
playback = next(w for w in report["windows"] if w["name"] == "Playback")
bad = []
for label in ("Record", "Play", "Stop", "Pause"):
    found = [i for i in report["items"] if i["window"] == "Playback" and i["label"] == label]
    if not found:
        bad.append(f"{label}: not drawn")
    elif found[0]["clipped"] or found[0]["y"] + found[0]["h"] > playback["y"] + playback["h"]:
        bad.append(f"{label}: cut off at {found[0]}")
print("\n".join(bad), file=sys.stderr)
sys.exit(1 if bad else 0)
PY
xdotool windowsize "$id" 1280 800
wait_display_size 1280 800
screenshot "$artifacts/first_start_grown.png"
/usr/bin/python3 - "$artifacts/first_start_layout.json" "$artifacts/first_start_shrunk.json" \
  "$report" <<'PY' || fail "the layout did not follow the main window"
import json, sys
first, shrunk, grown = (json.load(open(p)) for p in sys.argv[1:4])
def rects(report):
    return {w["name"]: (w["x"], w["y"], w["w"], w["h"]) for w in report["windows"]}
bad = []
for name, r in rects(shrunk).items():
    if r[0] + r[2] > 900.5 or r[1] + r[3] > 600.5:
        bad.append(f"{name} reaches outside the shrunk main window: {r}")
if rects(grown) != rects(first):
    for name, r in rects(first).items():
        if rects(grown).get(name) != r:
            bad.append(f"{name} at {rects(grown).get(name)} after growing, {r} at first")
print("\n".join(bad), file=sys.stderr)
sys.exit(1 if bad else 0)
PY
xdotool windowsize "$id" 900 600
wait_display_size 900 600
close_window "$id"
wait_exit "$APP_PID" 20 || fail "the program did not end after the close request"
APP_PID=""
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
[ -f "$work/imgui.ini" ] || fail "no settings file written"
cp "$work/imgui.ini" "$artifacts/first_start_imgui.ini"
/usr/bin/python3 - "$work/imgui.ini" "$report" <<'PY' || fail "a title bar is outside the shrunk main window"
import json, re, sys
title_bar = 19
shown = {w["name"] for w in json.load(open(sys.argv[2]))["windows"]}
bad = []
for name, x, y, w in re.findall(r"\[Window\]\[([^\]]+)\]\nPos=(-?\d+),(-?\d+)\nSize=(\d+),\d+",
                                open(sys.argv[1]).read()):
    x, y, w = int(x), int(y), int(w)
    if name not in shown:
        continue  # placed when it first shows
    if x < 0 or y < title_bar or y + title_bar > 600 or (w <= 900 and x + w > 900):
        bad.append(f"{name} at {x},{y} width {w}")
print("\n".join(bad), file=sys.stderr)
print(f"{len(shown) - 1} windows checked in the settings file")
sys.exit(1 if bad else 0)
PY
echo "PASS"
