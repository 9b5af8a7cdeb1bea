#!/usr/bin/env bash
# Exports and finished takes reach the disk before their names do, and their
# names after: under strace, an export's temporary file is synced before it
# is renamed into place and its folder after; a finished take's file is
# synced, and its folder once the last journal is gone.
# Usage: durable_order.sh TELVANE
set -euo pipefail
telvane=$1
if ! command -v strace >/dev/null; then
  echo "skipped: strace is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/telvane-durable-XXXXXX")
trap 'rm -rf "$work"' EXIT
work=$(cd "$work" && pwd -P)
cd "$work"
calls=fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat
strace -f -y -qq -o record.trace -e trace=$calls \
  "$telvane" record --rate 100 --seconds 0.3 --out take.telvane >/dev/null
strace -f -y -qq -o export.trace -e trace=$calls \
  "$telvane" export take.telvane --csv out.csv >/dev/null

/usr/bin/python3 - "$work" <<'PY'
import re, sys
folder = sys.argv[1]

def events(name):
    found = []
    for line in open(name):
        m = re.search(r"(fsync|fdatasync)\(\d+<([^>]*)>\) = 0", line)
        if m:
            found.append(("sync", m.group(2)))
            continue
        m = re.search(r"(rename\w*)\(.*?\"([^\"]*)\", .*?\"([^\"]*)\"\) = 0", line)
        if m:
            found.append(("rename", m.group(2), m.group(3)))
            continue
        m = re.search(r"(unlink\w*)\(.*?\"([^\"]*)\".*\) = 0", line)
        if m:
            found.append(("unlink", m.group(2)))
    return found

def index(found, test, after=-1, what=""):
    for i, event in enumerate(found):
        if i > after and test(event):
            return i
    sys.exit("not found%s: %s\nin %s" % (" after %d" % after if after >= 0 else "", what, found))

def base(path):
    return path.rsplit("/", 1)[-1]

export = events("export.trace")
renamed = index(export, lambda e: e[0] == "rename" and base(e[2]) == "out.csv", what="the rename")
part = export[renamed][1]
index(export, lambda e: e == ("sync", folder + "/" + base(part)) or e[:2] == ("sync", part),
      what="the temporary file synced")
synced = [i for i, e in enumerate(export) if e[0] == "sync" and base(e[1]) == base(part)]
if not synced or synced[-1] > renamed:
    sys.exit("the temporary file is not synced before its rename: %s" % export)
index(export, lambda e: e == ("sync", folder), renamed, "the folder synced after the rename")

record = events("record.trace")
removed = [i for i, e in enumerate(record)
           if e[0] == "unlink" and e[1].endswith("/take.telvane-journal")]
if not removed:
    sys.exit("no journal removed: %s" % record)
journal = removed[-1]
take_synced = [i for i, e in enumerate(record) if e[0] == "sync" and e[1].endswith("/take.telvane")]
if not take_synced or take_synced[-1] > journal:
    sys.exit("the take is not synced before its last journal goes: %s" % record)
index(record, lambda e: e == ("sync", folder), journal, "the folder synced after the journal")
print("export and take reach the disk in order")
PY
