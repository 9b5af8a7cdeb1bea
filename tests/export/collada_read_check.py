"""Loads a COLLADA document with pycollada and checks what an importer sees.

Usage: collada_read_check.py FILE NODE[,NODE...] KEYS

Checks the scene's top-level node ids, six animations per node, and KEYS
values in every array of every animation, plus the cameras the scene uses.
Prints the first mismatch and exits with 1; exits with 0 when all agree.
"""
import sys

import collada


def fail(message):
    print(message)
    sys.exit(1)


def main():
    path, node_list, keys = sys.argv[1], sys.argv[2], int(sys.argv[3])
    nodes = node_list.split(",")
    document = collada.Collada(path)

    scene_nodes = [node.id for node in document.scene.nodes]
    if scene_nodes != nodes:
        fail(f"scene nodes {scene_nodes}, expected {nodes}")

    cameras = sorted(camera.id for camera in document.cameras)
    expected_cameras = sorted(
        "Head-camera" if node == "Head" else node + "-camera"
        for node in nodes if node not in ("Left", "Right"))
    if cameras != expected_cameras:
        fail(f"cameras {cameras}, expected {expected_cameras}")

    animations = list(document.animations)
    if len(animations) != 6 * len(nodes):
        fail(f"{len(animations)} animations, expected {6 * len(nodes)}")
    for animation in animations:
        for source_id, source in animation.sourceById.items():
            if len(source.data) != keys:
                fail(f"{animation.id}: {source_id} has {len(source.data)} values, expected {keys}")
    print("ok")


main()
