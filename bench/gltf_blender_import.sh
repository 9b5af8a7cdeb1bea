#!/usr/bin/env bash
# Manual check, not run by CI: Blender (Debian's blender, run headless)
# imports the glTF export of a 216,000-sample take with four sensors, and the
# import's duration is printed with what Blender made of the file.
# Usage: bench/gltf_blender_import.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
command -v blender >/dev/null || { echo "blender is missing: apt-get install blender" >&2; exit 1; }
cmake --build "$build" --target gltf_export_bench >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bench/gltf_export_bench" --write-take="$work/take.glb"
ls -l "$work/take.glb"

cat > "$work/import.py" <<'PY'
import sys, time
import bpy

path = sys.argv[sys.argv.index("--") + 1]
bpy.ops.wm.read_factory_settings(use_empty=True)
start = time.perf_counter()
bpy.ops.import_scene.gltf(filepath=path)
seconds = time.perf_counter() - start
objects = sorted(o.name for o in bpy.data.objects)
cameras = sorted(c.name for c in bpy.data.cameras)
keys = sum(len(c.keyframe_points) for a in bpy.data.actions for c in a.fcurves)
print(f"import: {seconds:.2f} s")
print(f"objects: {objects}")
print(f"cameras: {cameras}")
print(f"actions: {len(bpy.data.actions)}, keyframes: {keys}")
PY
blender --background --factory-startup --python "$work/import.py" -- "$work/take.glb" 2>&1 |
  grep -E "^(import|objects|cameras|actions):|Error|Traceback"
