#!/usr/bin/python3
"""A second, plain computation of a take's tracking figures, to check the
program's against. Reads the samples as JSON (see statistics_test.cpp) and
writes the figures as JSON. Written for clarity, not speed."""
import json
import math
import sys

STILL_SPEED = 0.01
STILL_SECONDS = 0.5
BASELINE = 0.1


def nearest_rank(values, fraction):
    ordered = sorted(values)
    rank = max(1, min(len(ordered), math.ceil(fraction * len(ordered))))
    return ordered[rank - 1]


def longest_false_run(times, flags):
    longest = 0.0
    start = None
    for t, flag in zip(times, flags):
        if not flag and start is None:
            start = t
        elif flag and start is not None:
            longest = max(longest, t - start)
            start = None
    if start is not None:
        longest = max(longest, times[-1] - start)
    return longest


def motion(samples, index):
    """Largest speed and the still spans of device `index`."""
    runs, run = [], []
    for s in samples:
        if s["gap"]:
            continue
        present, position_tracked, _, x, y, z = s["devices"][index]
        if present and position_tracked:
            if run and not s["t"] > run[-1][0]:
                continue
            run.append((s["t"], (x, y, z)))
        elif run:
            runs.append(run)
            run = []
    if run:
        runs.append(run)
    largest = None
    spans = []
    for run in runs:
        still = []
        for k, (t, p) in enumerate(run):
            base = [j for j in range(k) if run[j][0] <= t - BASELINE]
            speed = None
            if base:
                tb, pb = run[base[-1]]
                speed = math.dist(p, pb) / (t - tb)
                largest = speed if largest is None else max(largest, speed)
            if speed is not None and speed < STILL_SPEED:
                still.append((t, p))
            else:
                spans.append(still)
                still = []
        spans.append(still)
    spans = [s for s in spans if s and s[-1][0] - s[0][0] >= STILL_SECONDS]
    return largest, spans


def main():
    data = json.load(open(sys.argv[1]))
    samples = data["samples"]
    times = [s["t"] for s in samples]
    intervals = [b - a for a, b in zip(times, times[1:])]
    duration = times[-1] - times[0]
    out = {
        "samples": len(samples),
        "duration": duration,
        "achieved_rate": (len(samples) - 1) / duration,
        "interval_p50": nearest_rank(intervals, 0.5),
        "interval_p99": nearest_rank(intervals, 0.99),
        "interval_max": max(intervals),
        "late": sum(1 for s in samples if s.get("late")),
        "filled": sum(1 for s in samples if s.get("filled")),
        "missing": sum(1 for s in samples if s["gap"]),
        "devices": [],
    }
    for index in range(len(samples[0]["devices"])):
        if not any(s["devices"][index][0] for s in samples):
            continue
        position = [bool(s["devices"][index][0] and s["devices"][index][1]) for s in samples]
        orientation = [bool(s["devices"][index][0] and s["devices"][index][2]) for s in samples]
        held = [b - a for a, b in zip(times, times[1:])]
        largest, spans = motion(samples, index)
        squares, count = 0.0, 0
        for span in spans:
            mean = [sum(p[axis] for _, p in span) / len(span) for axis in range(3)]
            squares += sum(math.dist(p, mean) ** 2 for _, p in span)
            count += len(span)
        out["devices"].append({
            "index": index,
            "position_share": sum(h for h, f in zip(held, position) if f) / duration,
            "orientation_share": sum(h for h, f in zip(held, orientation) if f) / duration,
            "longest_position_loss": longest_false_run(times, position),
            "longest_orientation_loss": longest_false_run(times, orientation),
            "still_spans": len(spans),
            "jitter": math.sqrt(squares / count) if count else None,
            "largest_speed": largest,
        })
    json.dump(out, open(sys.argv[2], "w"))


main()
