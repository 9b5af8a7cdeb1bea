#!/usr/bin/env bash
# Builds the OpenXR runtime the tests run against: Monado from Debian 13's
# source package, in-process only, with the simulated and remote drivers.
#
# The source comes through scripts/lib/debian_source.sh at the version
# scripts/versions.sh pins, without touching the machine's own apt setup.
# Nothing of the runtime's source is
# kept in this repository: it is fetched, checked and built under a per-machine
# cache folder, once, and reused.
#
# Prints the cache folder on its last line. The runtime's manifest is then
# <folder>/openxr_monado.json and the remote driver's header is under
# <folder>/src/.
set -euo pipefail

scripts="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=scripts/versions.sh
. "$scripts/versions.sh"

if [ -n "${TELVANE_MONADO_DIR:-}" ]; then
  dir="$TELVANE_MONADO_DIR"
elif [ "$(id -u)" -eq 0 ]; then
  dir=/var/cache/telvane-monado
else
  dir="${XDG_CACHE_HOME:-$HOME/.cache}/telvane-monado"
fi
stamp="$dir/built-$MONADO_VERSION"

if [ -f "$stamp" ] && [ -f "$dir/openxr_monado.json" ]; then
  echo "Monado $MONADO_VERSION already built in $dir" >&2
  echo "$dir"
  exit 0
fi

log() { echo "install-monado: $*" >&2; }
fail() {
  log "$*"
  exit 1
}

mkdir -p "$dir"
# One build at a time per machine: parallel test runs wait for the first.
exec 9>"$dir/.lock"
flock 9
if [ -f "$stamp" ] && [ -f "$dir/openxr_monado.json" ]; then
  echo "$dir"
  exit 0
fi

# shellcheck source=scripts/lib/debian_source.sh
. "$scripts/lib/debian_source.sh"
DEBIAN_SOURCE_LOG_NAME="install-monado"
debian_apt_setup "$dir/apt" "$MONADO_SUITE"
log "mirror $DEBIAN_MIRROR, suite $MONADO_SUITE"

src_dir="$dir/src"
debian_source_fetch monado "$MONADO_DEBIAN_VERSION" "$src_dir"
orig="$src_dir/$DEBIAN_SOURCE_ORIG"
expected=$(sha256sum "$orig" | cut -d' ' -f1)
log "monado $MONADO_DEBIAN_VERSION verified"

tree="$src_dir/monado-$MONADO_VERSION"
if [ ! -f "$tree/.extracted-$expected" ]; then
  rm -rf "$tree" "$tree.partial"
  mkdir -p "$tree.partial"
  tar -xf "$orig" -C "$tree.partial" --strip-components=1
  touch "$tree.partial/.extracted-$expected"
  mv "$tree.partial" "$tree"
fi

# Every optional driver off but the two the tests use.
driver_opts=()
while read -r opt; do
  case "$opt" in
  XRT_BUILD_DRIVER_SIMULATED | XRT_BUILD_DRIVER_REMOTE) driver_opts+=("-D$opt=ON") ;;
  *) driver_opts+=("-D$opt=OFF") ;;
  esac
done < <(grep -rhoE 'XRT_BUILD_DRIVER_[A-Z0-9_]+' "$tree/CMakeLists.txt" | sort -u)

# Configured in place: a build cut short goes on where it stopped.
build="$dir/build"
cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DXRT_FEATURE_SERVICE=OFF -DXRT_MODULE_IPC=OFF \
  -DXRT_MODULE_MONADO_GUI=OFF -DXRT_MODULE_MONADO_CLI=OFF -DXRT_MODULE_MERCURY_HANDTRACKING=OFF \
  -DXRT_FEATURE_STEAMVR_PLUGIN=OFF -DXRT_FEATURE_TRACING=OFF -DXRT_FEATURE_WINDOW_PEEK=OFF \
  -DXRT_MODULE_AUX_VIVE=ON -DXRT_HAVE_XCB=ON \
  -DXRT_HAVE_SDL2=OFF -DXRT_HAVE_OPENCV=OFF -DXRT_HAVE_DBUS=OFF -DXRT_HAVE_SYSTEMD=OFF \
  -DXRT_HAVE_LIBUSB=OFF -DXRT_HAVE_HIDAPI=OFF -DXRT_HAVE_GST=OFF -DXRT_HAVE_V4L2=OFF \
  -DXRT_HAVE_WAYLAND=OFF -DXRT_HAVE_OPENGL=OFF -DXRT_HAVE_OPENGLES=OFF \
  -DXRT_HAVE_EGL=OFF -DXRT_HAVE_PERCETTO=OFF -DXRT_HAVE_BLUETOOTH=OFF \
  -DBUILD_TESTING=OFF -DBUILD_DOC=OFF -DXRT_BUILD_SAMPLES=OFF \
  "${driver_opts[@]}" >&2
cmake --build "$build" -j"$(nproc)" --target openxr_monado >&2

library=$(find "$build" -name 'libopenxr_monado.so' -print -quit)
[ -n "$library" ] || fail "the build left no libopenxr_monado.so"
cat >"$dir/openxr_monado.json" <<EOF
{
    "file_format_version": "1.0.0",
    "runtime": {
        "name": "Monado",
        "library_path": "$library"
    }
}
EOF
touch "$stamp"
log "Monado $MONADO_VERSION built: $dir/openxr_monado.json"
echo "$dir"
