#!/usr/bin/env bash
# Installs what is missing, builds the OpenXR test runtime once per machine,
# builds everything and runs every test (unit, OpenXR runtime and end-to-end
# under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
monado_dir="$(bash scripts/install-monado.sh | tail -n 1)"
# shellcheck source=scripts/lib/ccache.sh
. scripts/lib/ccache.sh
telvane_ccache "$(pwd)"
# In CI a compiler warning fails the build, and the benchmarks, which are run
# by hand, are not built.
ci=()
if [ -n "${CI:-}" ]; then ci=(-DTELVANE_WERROR=ON -DTELVANE_BUILD_BENCH=OFF); fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${ci[@]}" "${CCACHE_LAUNCHER[@]}" \
  -DTELVANE_MONADO_DIR="$monado_dir" -DTELVANE_REQUIRE_MONADO=ON >/dev/null
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)"
