"""Checks that a take holds every point of its capture grid.

Usage: take_grid_check.py TAKE.telvane RATE
Reads the file as any SQLite client would. Every sample's Time must be its
grid point k / RATE (sample k), no sample may be a gap, and the take must
state RATE as its capture rate. Prints the sample count, how many samples
were taken late or filled in, and the wake-up lateness (p50, p99, max).
Exits 1 with one line naming the first fault.
"""
import os
import pathlib
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from take_rows import as_float, row_words  # noqa: E402

SAMPLE_GAP = 1 << 2
SAMPLE_FILLED = 1 << 1
SAMPLE_LATE = 1 << 0


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


path, rate = sys.argv[1], float(sys.argv[2])
db = sqlite3.connect(pathlib.Path(path).absolute().as_uri() + "?mode=ro", uri=True)
meta = dict(db.execute("SELECT key, value FROM metadata"))
if meta.get("capture_rate") != rate:
    fail("capture rate %r, expected %r" % (meta.get("capture_rate"), rate))
size = meta["sample_record_size"]
packed = meta["format_version"] >= 5
times, late, flags = [], [], []
for n, records, timing in db.execute(
        "SELECT sample_count, records, timing FROM samples ORDER BY chunk"):
    times += [as_float(t) for (t,) in row_words(records, size, n, [0], packed)]
    for seconds, f in row_words(timing, 16, n, [2, 3], packed):
        late.append(as_float(seconds))
        flags.append(f)
if not times:
    fail("no samples")
for k, t in enumerate(times):
    if abs(t - k / rate) > 1e-5 * max(1.0, k / rate):
        fail("sample %d at %.6f s, its grid point is %.6f s" % (k, t, k / rate))
gaps = sum(1 for f in flags if f & SAMPLE_GAP)
if gaps:
    fail("%d gaps" % gaps)
filled = sum(1 for f in flags if f & SAMPLE_FILLED)
taken_late = sum(1 for f in flags if f & SAMPLE_LATE and not f & SAMPLE_FILLED)
ordered = sorted(late)
p50 = ordered[len(ordered) // 2]
p99 = ordered[min(len(ordered) - 1, (len(ordered) * 99) // 100)]
print("%d samples, 0 gaps, %d late, %d filled; lateness p50 %.2f ms, p99 %.2f ms, max %.2f ms"
      % (len(times), taken_late, filled, p50 * 1e3, p99 * 1e3, ordered[-1] * 1e3))
