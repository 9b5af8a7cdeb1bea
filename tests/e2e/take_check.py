"""Prints the number of samples of a take file and its last sample's Time.

Usage: take_check.py TAKE.telvane
Reads the file as any SQLite client would (replaying its write-ahead log),
without the program, so that what a killed recording left can be checked.
"""
import sqlite3
import struct
import sys

db = sqlite3.connect(sys.argv[1])
meta = dict(db.execute("SELECT key, value FROM metadata"))
size = meta["sample_record_size"]
count = 0
last_time = float("nan")
for n, records in db.execute("SELECT sample_count, records FROM samples ORDER BY chunk"):
    assert len(records) == n * size, "row of the wrong size"
    count += n
    last_time = struct.unpack_from("<f", records, (n - 1) * size)[0]
assert count == meta["sample_count"], "metadata and samples disagree"
print(count, "%.6f" % last_time)
