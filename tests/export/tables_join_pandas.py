"""The exports of one take read in pandas as the README tells: the main CSV
(index_col=False), the long-form table and the devices table. The table
joins the main CSV on the sample index and the devices table on time and
device, and the values agree.
    tables_join_pandas.py MAIN.csv TABLE.csv DEVICES.csv"""
import sys

import pandas

main_csv, table_csv, devices_csv = sys.argv[1:4]
problems = []

main = pandas.read_csv(main_csv, index_col=False, skipinitialspace=True)
table = pandas.read_csv(table_csv)
devices = pandas.read_csv(devices_csv)

# The main CSV: one row per sample, every column under its name.
samples = table["sample"].max() + 1
if len(main) != samples:
    problems.append(f"{len(main)} rows in the main CSV, {samples} samples in the table")
if main["HeadPosX"].isna().any() or main["Time"].isna().any():
    problems.append("the main CSV's columns are shifted")

# Joined on the sample index, the head's and the hands' values are those
# of the main CSV, which has six significant digits.
for device, prefix in (("head", "Head"), ("left hand", "LeftTouch"), ("right hand", "RightTouch")):
    rows = table[table["device"] == device].set_index("sample")
    if len(rows) != samples:
        problems.append(f"{device}: {len(rows)} rows for {samples} samples")
        continue
    joined = main.join(rows, how="inner")
    for exact, rounded in (("x", "PosX"), ("y", "PosY"), ("z", "PosZ"), ("qw", "OrientationW"),
                           ("qx", "OrientationX"), ("qy", "OrientationY"), ("qz", "OrientationZ")):
        gap = (joined[exact] - joined[prefix + rounded]).abs()
        bound = 1e-5 * joined[exact].abs() + 1e-9
        if (gap > bound).any():
            problems.append(f"{device} {exact}: the main CSV differs at {int((gap > bound).sum())} samples")
    if (joined["time"] - joined["Time"]).abs().max() > 1e-5 * joined["time"].abs().max() + 1e-9:
        problems.append(f"{device}: times differ from the main CSV's")

# The devices table joins the table on time and device, every value equal.
present = devices[devices["position_valid"].astype(bool) | devices["orientation_valid"].astype(bool)
                  | devices["x"].notna()]
joined = present.merge(table, on=["time", "device"], how="left", suffixes=("", "_table"),
                       indicator=True)
missing = joined[joined["_merge"] != "both"]
if len(missing):
    problems.append(f"{len(missing)} of {len(present)} device rows find no table row")
for column in ("x", "y", "z", "qx", "qy", "qz", "qw", "radius", "position_valid",
               "orientation_valid", "position_tracked", "orientation_tracked"):
    a, b = joined[column], joined[column + "_table"]
    differ = ~((a == b) | (a.isna() & b.isna()))
    if differ.any():
        problems.append(f"{column}: {int(differ.sum())} joined rows differ")
times = devices["time"].nunique()
if times != samples:
    problems.append(f"the devices table has {times} distinct times for {samples} samples")

for p in problems[:10]:
    print(p, file=sys.stderr)
print(f"{samples} samples, {len(table)} table rows, {len(present)} device rows joined in "
      f"pandas {pandas.__version__}, {len(problems)} problems")
sys.exit(1 if problems else 0)
