#!/usr/bin/env bash
# Installs what is missing, builds, and starts Telvane (with the virtual headset
# unless told otherwise, e.g. --runtime=openxr).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target telvane -j"$(nproc)"
exec ./build/telvane "$@"
