"""The device table reads in pandas with no options: every column under its
name, numbers as numbers, an empty runtime time or radius as NaN, and the
values those of a plain CSV reading."""
import csv
import math
import sys

import pandas

NUMBERS = ["time", "runtime_time", "x", "y", "z", "qx", "qy", "qz", "qw", "radius"]
FLAGS = ["position_valid", "orientation_valid", "position_tracked", "orientation_tracked"]

problems = []
for path in sys.argv[1:]:
    frame = pandas.read_csv(path)
    with open(path, newline="", encoding="utf-8", errors="surrogateescape") as f:
        rows = list(csv.DictReader(f))
    header = open(path, encoding="utf-8", errors="surrogateescape").readline().strip().split(",")
    if list(frame.columns) != header:
        problems.append(f"{path}: columns {list(frame.columns)}")
    if len(frame) != len(rows):
        problems.append(f"{path}: {len(frame)} rows in pandas, {len(rows)} in the file")
    for column in NUMBERS + FLAGS:
        if len(frame) and frame[column].dtype.kind not in "fi":
            problems.append(f"{path}: {column} reads as {frame[column].dtype}")
    for n, row in enumerate(rows):
        for column in NUMBERS + FLAGS:
            got = float(frame[column].iloc[n])
            want = float(row[column]) if row[column] != "" else math.nan
            if not (got == want or (math.isnan(got) and math.isnan(want))):
                problems.append(f"{path} row {n}: {column} {got} against {want}")
        if str(frame["device"].iloc[n]) != row["device"].encode(
                "utf-8", "surrogateescape").decode("utf-8", "replace"):
            problems.append(f"{path} row {n}: device {frame['device'].iloc[n]!r}")

for p in problems[:10]:
    print(p, file=sys.stderr)
print(f"{len(sys.argv) - 1} tables read in pandas {pandas.__version__}, "
      f"{len(problems)} problems")
sys.exit(1 if problems else 0)
