#!/usr/bin/env bash
# Installs what is missing, builds the OpenXR test runtime once per machine,
# builds everything and runs every test (unit, OpenXR runtime and end-to-end
# under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
monado_dir="$(bash scripts/install-monado.sh | tail -n 1)"
# In CI a compiler warning fails the build.
strict=()
if [ -n "${CI:-}" ]; then strict=(-DTELVANE_WERROR=ON); fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${strict[@]}" \
  -DTELVANE_MONADO_DIR="$monado_dir" -DTELVANE_REQUIRE_MONADO=ON >/dev/null
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)"
