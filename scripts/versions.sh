# shellcheck shell=bash disable=SC2034
# Every version the install scripts pin, in one place. Sourced by
# scripts/install-deps.sh, scripts/install-monado.sh and
# scripts/build-windows.sh; the Windows libraries' cache stamp holds the
# list below, so a cache built from other versions is rebuilt.

# The OpenXR runtime the tests run against: Debian's source package of
# this suite (the Debian revision says which upload).
MONADO_VERSION="25.0.0"
MONADO_DEBIAN_VERSION="25.0.0+dfsg-2"
MONADO_SUITE="trixie"

# The sanitizer and fuzzer runtime that goes with Debian's clang.
CLANG_RT_PACKAGE="libclang-rt-14-dev"

# npm tools kept in the work tree's .tools folder: name@version.
NPM_TOOLS=(
  "gltf-validator@2.0.0-dev.3.10"
  "@mcap/core@2.2.2"
  "@foxglove/wasm-zstd@1.0.1"
  "osc@2.4.5"
)

# The Windows build's libraries: Debian source packages of this suite and
# its updates (the Dear ImGui of the Linux build), as name=version.
WINDOWS_SUITE="bookworm"
WINDOWS_SOURCES=(
  "libsdl2=2.26.5+dfsg-1"
  "imgui=1.86+ds-1"
  "sqlite3=3.40.1-2+deb12u2"
  "openxr-sdk-source=1.0.20~dfsg1-1"
  "googletest=1.12.1-0.2"
  "nlohmann-json3=3.11.2-2"
  "libjsoncpp=1.9.5-4"
  "zlib=1:1.2.13.dfsg-1"
  "libzstd=1.5.4+dfsg2-5"
  "libstb=0.0~git20220908.8b5f1f3+ds-1"
)
