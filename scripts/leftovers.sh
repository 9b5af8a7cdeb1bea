#!/usr/bin/env bash
# What a run leaves in the home folder and the system's temporary folder.
#   leftovers.sh list FILE    records every path there now in FILE
#   leftovers.sh check FILE   fails, naming them, when paths appeared since
# Not counted: the checkout itself wherever it lies (its build folders, tools
# and packages are kept on purpose), the project's cache folders (the OpenXR
# test runtime, the Windows libraries, ccache's objects), npm's cache of the
# tools it installed and the X servers' socket folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}"
places=("$HOME" "${TMPDIR:-/tmp}")
[ "${TMPDIR:-/tmp}" = /tmp ] || places+=(/tmp)

export LC_ALL=C

# Every path under the places, NUL-separated and sorted (in memory: sort's
# own scratch files would show in the temporary folder).
snapshot() {
  find "${places[@]}" -xdev \
    \( -path "$root" -o -path "$cache/telvane-*" \
    -o -path "$HOME/.npm" -o -path /tmp/.X11-unix \) -prune -o -print0 2>/dev/null |
    sort -z -S 50%
}

case "${1:-}" in
  list)
    snapshot >"$2"
    ;;
  check)
    # Names are printed quoted: a test may have made one of any bytes.
    new=$(comm -z -13 "$2" <(snapshot) | while IFS= read -r -d '' path; do
      printf '%q\n' "$path"
    done)
    if [ -n "$new" ]; then
      echo "FAIL: the run left files in the home or temporary folder:" >&2
      echo "$new" >&2
      exit 1
    fi
    echo "the run left nothing in $HOME or ${places[*]:1}"
    ;;
  *)
    echo "usage: $0 list|check FILE" >&2
    exit 2
    ;;
esac
