#!/usr/bin/env bash
# Runs a test against the OpenXR test runtime: in a network namespace of its
# own with only loopback up (the runtime's remote driver listens on every
# address), with the runtime's manifest, its headless compositor and a
# scratch configuration folder.
#   run_isolated.sh MANIFEST COMMAND [ARGS...]
set -euo pipefail
manifest=$1
shift
if [ "${TELVANE_NETWORK_ISOLATED:-}" != 1 ]; then
  export TELVANE_NETWORK_ISOLATED=1
  if [ "$(id -u)" -eq 0 ]; then
    exec unshare -n bash "$0" "$manifest" "$@"
  else
    exec unshare -rn bash "$0" "$manifest" "$@"
  fi
fi
ip link set lo up
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/config"
export XR_RUNTIME_JSON="$manifest"
export XRT_COMPOSITOR_NULL=1
export XDG_CONFIG_HOME="$scratch/config"
export P_OVERRIDE_ACTIVE_CONFIG="${P_OVERRIDE_ACTIVE_CONFIG:-remote}"
export XRT_LOG="${XRT_LOG:-warning}"
"$@"
