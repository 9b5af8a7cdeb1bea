#!/usr/bin/env bash
# Checks that no folder includes one above it: the layers and their folders
# are the table in docs/architecture.md ("| Layer | Folder | ..."). A file
# may include files of its own folder and of folders on a lower layer; a
# folder on the same layer is another layer's business too, so including it
# is refused as well. Prints each offending include as file:line and exits
# with status 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# Includes that break the rule and are still to be mended, as
# "file:included": named when found, but they do not fail the check.
known=(
  "app/jobs/export_requests.h:app/desktop/save_dialog.h"
)

table=docs/architecture.md
# "LEVEL FOLDER/" per row of the layer table.
layers=$(awk -F'|' '
  /^\| *Layer *\| *Folder *\|/ { on = 1; next }
  on && !/^\|/ { exit }
  on && $2 ~ /^ *[0-9]+ *$/ {
    folder = $3
    gsub(/[ `]/, "", folder)
    print $2 + 0, folder
  }' "$table")
[ -n "$layers" ] || {
  echo "check-layers: no layer table in $table" >&2
  exit 2
}

mapfile -t folders < <(awk '{ print $2 }' <<<"$layers")
# Every quoted include of the program's sources (tests and benchmarks may
# reach any layer), as "file:line:included".
find "${folders[@]}" -maxdepth 3 -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
  sort -zu | xargs -0 grep -Hn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
  sed -E 's/^([^:]+:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1:\2/' |
  awk -v layers="$layers" -v known="${known[*]}" '
    BEGIN {
      n = split(layers, rows, "\n")
      for (i = 1; i <= n; i++) { split(rows[i], f, " "); level[f[2]] = f[1] }
      n = split(known, k, " ")
      for (i = 1; i <= n; i++) tolerated[k[i]] = 1
    }
    # The folder of the table that holds path: the longest that is a prefix.
    function owner(path,   best, d) {
      best = ""
      for (d in level) if (index(path, d) == 1 && length(d) > length(best)) best = d
      return best
    }
    {
      split($0, f, ":")
      from = owner(f[1]); to = owner(f[3])
      if (to == "" || to == from) next
      if (level[to] < level[from]) next
      printf "%s:%s: %s (layer %d) includes %s (layer %d): %s%s\n", f[1], f[2], from, level[from],
        to, level[to], f[3], (f[1] ":" f[3]) in tolerated ? " (known, to be mended)" : ""
      if (!((f[1] ":" f[3]) in tolerated)) bad = 1
    }
    END { exit bad }'
