#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Skips apt entirely when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format
  libimgui-dev libstb-dev libsdl2-dev libgl-dev libgl1-mesa-dri
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libsqlite3-dev zlib1g-dev
  xvfb xauth xdotool x11-utils imagemagick zenity
  libxml2-utils opencollada-tools python3-collada python3-pandas assimp-utils locales
  clang libclang-rt-14-dev llvm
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

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# node runs the Khronos glTF Validator in the tests; the machines bring
# their own Node.js, otherwise Debian's is installed.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
  $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, so the tests can show that exported numbers
# do not follow the process's locale.
if ! locale -a 2>/dev/null | grep -qx 'de_DE.utf8'; then
  $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi

# The Khronos glTF Validator, for the glTF export's tests: an npm package kept
# in the work tree's .tools folder (not committed), where the tests look.
validator_version="2.0.0-dev.3.10"
tools_dir="$(cd "$(dirname "$0")/.." && pwd)/.tools"
installed_version="$(node -p "require('$tools_dir/node_modules/gltf-validator/package.json').version" 2>/dev/null || true)"
if [ "$installed_version" != "$validator_version" ]; then
  echo "Installing gltf-validator@$validator_version into $tools_dir"
  npm install --prefix "$tools_dir" --no-save --no-audit --no-fund --loglevel=error \
    "gltf-validator@$validator_version"
fi
