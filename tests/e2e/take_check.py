"""Prints the number of samples of a take file and its last sample's Time.

Usage: take_check.py TAKE.telvane
Reads the file as any SQLite client would (replaying its write-ahead log),
without the program, so that what a killed recording left can be checked.
"""
import os
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from take_rows import as_float, row_words  # noqa: E402

db = sqlite3.connect(sys.argv[1])
meta = dict(db.execute("SELECT key, value FROM metadata"))
size = meta["sample_record_size"]
packed = meta["format_version"] >= 5
count = 0
last_time = float("nan")
for n, records in db.execute("SELECT sample_count, records FROM samples ORDER BY chunk"):
    count += n
    last_time = as_float(row_words(records, size, n, [0], packed)[-1][0])
assert count == meta["sample_count"], "metadata and samples disagree"
print(count, "%.6f" % last_time)
