#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Skips apt entirely when everything is already there.
set -euo pipefail
scripts="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=scripts/versions.sh
. "$scripts/versions.sh"
# shellcheck source=scripts/lib/debian_packages.sh
. "$scripts/lib/debian_packages.sh"

packages=(
  build-essential cmake pkg-config clang-format
  libimgui-dev libstb-dev libsdl2-dev libgl-dev libgl1-mesa-dri
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libsqlite3-dev zlib1g-dev libzstd-dev zstd
  xvfb xauth xdotool x11-utils imagemagick zenity
  libxml2-utils opencollada-tools python3-collada python3-pandas assimp-utils locales
  clang "$CLANG_RT_PACKAGE" llvm
  libopenxr-dev libopenxr-loader1
  # An OpenXR application and the API dump layer, to test our API layer under
  libopenxr-utils openxr-layer-apidump
  ccache
  # Building the OpenXR runtime the tests run against (scripts/install-monado.sh)
  dpkg-dev xz-utils libeigen3-dev libvulkan-dev glslang-tools libudev-dev
  libx11-xcb-dev libxcb-randr0-dev libxrandr-dev mesa-vulkan-drivers iproute2 util-linux
  libtinygltf-dev
  # Live output: OSC encoding, and oscdump receiving it in the tests
  liblo-dev liblo-tools
  # The order in which exports and takes reach the disk, watched in a test
  strace
)

# node runs the Khronos glTF Validator in the tests; the machines bring
# their own Node.js, otherwise Debian's is installed.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi
debian_install_missing "${packages[@]}"

# A locale with a decimal comma, so the tests can show that exported numbers
# do not follow the process's locale.
if ! locale -a 2>/dev/null | grep -qx 'de_DE.utf8'; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi

# The independent readers the tests check the exports and the OSC output
# with (the Khronos glTF Validator, the MCAP reader with its zstd
# decompressor, an OSC receiver): npm packages kept in the work tree's .tools folder (not committed),
# where the tests look.
tools_dir="$(dirname "$scripts")/.tools"
# One npm call for all: a --no-save install drops what it was not given.
stale=()
for tool in "${NPM_TOOLS[@]}"; do
  installed="$(node -p "require('$tools_dir/node_modules/${tool%@*}/package.json').version" 2>/dev/null || true)"
  [ "$installed" = "${tool##*@}" ] || stale+=("$tool")
done
if [ ${#stale[@]} -gt 0 ]; then
  echo "Installing ${NPM_TOOLS[*]} into $tools_dir"
  npm install --prefix "$tools_dir" --no-save --no-audit --no-fund --loglevel=error "${NPM_TOOLS[@]}"
fi
