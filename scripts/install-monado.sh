#!/usr/bin/env bash
# Builds the OpenXR runtime the tests run against: Monado from Debian 13's
# source package, in-process only, with the simulated and remote drivers.
#
# The source comes through a private apt configuration (its own sources list,
# state and cache folders) on the mirror this machine already uses, so the
# machine's own apt setup stays untouched. Nothing of the runtime's source is
# kept in this repository: it is fetched, checked and built under a per-machine
# cache folder, once, and reused.
#
# Prints the cache folder on its last line. The runtime's manifest is then
# <folder>/openxr_monado.json and the remote driver's header is under
# <folder>/src/.
set -euo pipefail

MONADO_VERSION="25.0.0"
MONADO_SUITE="trixie"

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

# The Debian mirror this machine already uses: the first URI of a deb822
# stanza or a one-line entry that is not the security archive.
find_mirror() {
  local f uri
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri=$(awk 'tolower($1) == "uris:" { for (i = 2; i <= NF; i++) print $i }' "$f" |
      grep -v -- '-security' | grep -E '^https?://' | head -n1 || true)
    if [ -n "$uri" ]; then
      echo "$uri"
      return
    fi
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    uri=$(awk '$1 == "deb" || $1 == "deb-src" {
             for (i = 2; i <= NF; i++) if ($i ~ /^https?:\/\//) { print $i; break } }' "$f" |
      grep -v -- '-security' | head -n1 || true)
    if [ -n "$uri" ]; then
      echo "$uri"
      return
    fi
  done
}

mirror=$(find_mirror)
[ -n "$mirror" ] || fail "no Debian mirror found in /etc/apt/sources.list{,.d}"
mirror="${mirror%/}"
log "mirror $mirror, suite $MONADO_SUITE"

apt_dir="$dir/apt"
mkdir -p "$apt_dir/etc/preferences.d" "$apt_dir/state/lists/partial" \
  "$apt_dir/cache/archives/partial"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
echo "deb-src [signed-by=$keyring] $mirror $MONADO_SUITE main" >"$apt_dir/etc/sources.list"
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/etc/sources.list"
  -o "Dir::Etc::SourceParts=/nonexistent"
  -o "Dir::Etc::PreferencesParts=$apt_dir/etc/preferences.d"
  -o "Dir::State=$apt_dir/state"
  -o "Dir::State::status=/var/lib/dpkg/status"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=$(id -un)"
  -o "Acquire::Languages=none"
)

apt-get "${apt_opts[@]}" -qq update >&2 || fail "apt-get update of the private configuration failed"

orig="monado_${MONADO_VERSION}+dfsg.orig.tar.xz"
expected=$(apt-cache "${apt_opts[@]}" showsrc monado |
  awk -v f="$orig" '/^Checksums-Sha256:/ { s = 1; next } /^[^ ]/ { s = 0 } s && $3 == f { print $1; exit }')
[ -n "$expected" ] || fail "$orig is not listed by the $MONADO_SUITE sources"
version=$(apt-cache "${apt_opts[@]}" showsrc monado |
  awk -v v="$MONADO_VERSION" '$1 == "Version:" && index($2, v "+") == 1 { print $2; exit }')

src_dir="$dir/src"
mkdir -p "$src_dir"
cd "$src_dir"
if [ ! -f "$orig" ] || ! echo "$expected  $orig" | sha256sum -c --quiet - >/dev/null 2>&1; then
  rm -f "$orig"
  # The .dsc may fail to verify against this release's keys while the orig is
  # still fetched: the checksum below decides, not the exit status.
  apt-get "${apt_opts[@]}" -qq source --download-only "monado=$version" >&2 || true
fi
[ -f "$orig" ] || fail "$orig was not downloaded"
echo "$expected  $orig" | sha256sum -c --quiet - >&2 || fail "$orig has the wrong sha256"
log "$orig sha256 $expected verified"

tree="$src_dir/monado-$MONADO_VERSION"
if [ ! -f "$tree/.extracted-$expected" ]; then
  rm -rf "$tree" "$tree.partial"
  mkdir -p "$tree.partial"
  tar -xJf "$orig" -C "$tree.partial" --strip-components=1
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
