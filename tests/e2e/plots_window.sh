# Records a take with the virtual headset (whose hands lose position for half
# a second at 12 s), opens it with the Plots window, presses "Play" and checks
# through the layout report that the plots of the recording are drawn, then
# photographs the screen (artifacts: plots_window.png) and checks that the
# plot area is not one flat colour.
# Usage: bash plots_window.sh <path-to-telvane> <artifacts-dir>
set -euo pipefail

source "$(dirname "$0")/lib_xvfb.sh"
source "$(dirname "$0")/lib_playback.sh"
begin_test "$@"
mkdir -p "$artifacts"
export XDG_DATA_HOME="$work/data"

"$app" record --seconds 14 --out "$work/take.telvane" >/dev/null 2>&1 ||
  fail "telvane record failed"

TELVANE_LAYOUT_REPORT="$work/layout.json" "$app" --open "$work/take.telvane" --plots \
  >"$artifacts/plots_window_stdout.txt" 2>&1 &
APP_PID=$!
win=$(wait_window "Telvane" 30)
wait_file "$work/layout.json" 30 || fail "no layout report"
BACKGROUND=($(background_point "$work/layout.json"))
play=($(item_centre "$work/layout.json" Playback Play))
click "${play[@]}"
sleep 2

# A fresh report, with the plots of the recording drawn.
report="$artifacts/plots_window_layout.json"
rm -f "$work/layout.json"
wait_file "$work/layout.json" 30 || fail "no second layout report"
sleep 0.5
cp "$work/layout.json" "$report"
/usr/bin/python3 - "$report" <<'PY' || fail "the Plots window is not as expected"
import json, sys
report = json.load(open(sys.argv[1]))
plots = [w for w in report["windows"] if w["name"] == "Plots"]
assert plots, "no Plots window"
labels = [i["label"] for i in report["items"] if i["window"] == "Plots"]
values = [i.get("value", "") for i in report["items"] if i["window"] == "Plots"]
text = labels + values
for want in ("Head", "Left hand", "Right hand", "Position", "Interval", "Whole take"):
    assert want in labels, f"no {want!r} in {labels}"
assert any(t.startswith("Position (m)") for t in text), text
assert any(t.startswith("Sample interval (s)") for t in text), text
assert not any("Preparing" in t for t in text), text
PY

png="$artifacts/plots_window.png"
screenshot "$png"
read -r x y w h < <(/usr/bin/python3 - "$report" <<'PY'
import json, sys
w = [w for w in json.load(open(sys.argv[1]))["windows"] if w["name"] == "Plots"][0]
print(int(w["x"]), int(w["y"]), int(w["w"]), int(w["h"]))
PY
)
magick_convert=/usr/bin/convert
[ -x "$magick_convert" ] || magick_convert=convert
deviation=$("$magick_convert" "$png" -crop "${w}x${h}+${x}+${y}" -format '%[fx:standard_deviation]' info:)
/usr/bin/python3 -c "import sys; sys.exit(0 if float('$deviation') > 0.02 else 1)" ||
  fail "the Plots window is one flat colour (deviation $deviation)"
kill "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true
APP_PID=
echo "ok: $png"
