#!/usr/bin/env bash
# A full-body take recorded by the program, exported as the main CSV, the
# long-form table and the devices table, read and joined in pandas
# (tables_join_pandas.py).
#   tables_join.sh TELVANE
set -euo pipefail
app=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TELVANE_SCENARIO="$here/../../runtime/virtual/scenarios/full-body.json" TMPDIR="$work"
cd "$work"
timeout -k 5 60 "$app" record --seconds 2 --rate 250 --out take.telvane >/dev/null
timeout -k 5 60 "$app" export take.telvane --csv main.csv --table table.csv \
  --devices-csv devices.csv >/dev/null
/usr/bin/python3 "$here/tables_join_pandas.py" main.csv table.csv devices.csv
