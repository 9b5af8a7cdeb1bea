#!/usr/bin/env bash
# Private folders for a test, so that nothing it writes lands in the user's
# folders or stays in the system's temporary folder.
#
# Run as `run_private.sh COMMAND [ARG...]`, it runs the command, without a
# scenario inherited from the caller, in a fresh folder under
# $TELVANE_TEST_FOLDERS (default: the temporary folder) that is its home,
# data, config, cache and temporary folder; the folder is removed whatever the
# outcome, and the command's exit status is returned.
#
# Sourced, it defines use_private_folders FOLDER, which makes those folders
# under FOLDER and points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME,
# XDG_RUNTIME_DIR (without which toolkits fall back to the temporary folder)
# and TMPDIR at them.

use_private_folders() {
  mkdir -p "$1/home" "$1/data" "$1/config" "$1/cache" "$1/tmp"
  mkdir -p -m 0700 "$1/run"
  export HOME="$1/home" XDG_DATA_HOME="$1/data" XDG_CONFIG_HOME="$1/config" \
    XDG_CACHE_HOME="$1/cache" XDG_RUNTIME_DIR="$1/run" TMPDIR="$1/tmp"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  root="${TELVANE_TEST_FOLDERS:-${TMPDIR:-/tmp}}"
  mkdir -p "$root" || exit 1
  folder=$(mktemp -d "$root/test-XXXXXX") || exit 1
  # A test may leave a folder it made read-only.
  trap 'chmod -R u+rwX "$folder" 2>/dev/null; rm -rf "$folder"' EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  use_private_folders "$folder"
  unset TELVANE_SCENARIO
  status=0
  "$@" || status=$?
  exit "$status"
fi
