#!/usr/bin/env bash
# Builds the Windows program with Debian's MinGW-w64 cross compilers and packs
# dist/telvane-<version>-windows-x64.zip (telvane.exe and the licences of the
# libraries linked into it).
#
# The libraries come as Debian source packages, at the versions
# scripts/versions.sh pins (Dear ImGui the version the Linux build uses),
# fetched by scripts/lib/debian_source.sh without touching the machine's own
# apt setup. They are built once per machine,
# statically and only the parts the program uses, into a cache folder:
# /var/cache/telvane-windows as root, else
# ${XDG_CACHE_HOME:-~/.cache}/telvane-windows; TELVANE_WINDOWS_DIR chooses
# another. The program itself is built in build-windows/.
#
#   bash scripts/build-windows.sh            # dependencies, program, zip
#   bash scripts/build-windows.sh --deps     # only the dependencies; prints the folder
#   bash scripts/build-windows.sh --tests    # also the unit tests (run under Wine by tests/windows/)
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/versions.sh
. "$repo/scripts/versions.sh"
# shellcheck source=scripts/lib/debian_source.sh
. "$repo/scripts/lib/debian_source.sh"
# shellcheck source=scripts/lib/debian_packages.sh
. "$repo/scripts/lib/debian_packages.sh"
# shellcheck source=scripts/lib/ccache.sh
. "$repo/scripts/lib/ccache.sh"
DEBIAN_SOURCE_LOG_NAME="build-windows"
deps_only=0
with_tests=0
for arg in "$@"; do
  case "$arg" in
  --deps) deps_only=1 ;;
  --tests) with_tests=1 ;;
  *)
    echo "build-windows: unknown option $arg" >&2
    exit 2
    ;;
  esac
done

log() { echo "build-windows: $*" >&2; }
fail() {
  log "$*"
  exit 1
}

# The cross compilers, Wine for the tests, zip for the package.
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 zip unzip xz-utils tcl patch
  dpkg-dev cmake python3 xvfb xauth xdotool x11-utils imagemagick)
debian_install_missing "${packages[@]}"

if [ -n "${TELVANE_WINDOWS_DIR:-}" ]; then
  dir="$TELVANE_WINDOWS_DIR"
elif [ "$(id -u)" -eq 0 ]; then
  dir=/var/cache/telvane-windows
else
  dir="${XDG_CACHE_HOME:-$HOME/.cache}/telvane-windows"
fi
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
prefix="$dir/prefix"
toolchain="$repo/cmake/mingw-w64-x86_64.cmake"
jobs="$(nproc)"
# Bump when the way the libraries are built changes: the cache is rebuilt.
deps_recipe=3
stamp="$dir/built-$deps_recipe"

build_dependencies() {
  debian_apt_setup "$dir/apt" "$WINDOWS_SUITE" "$WINDOWS_SUITE-updates"
  log "mirror $DEBIAN_MIRROR, suites $DEBIAN_SUITES"

  mkdir -p "$dir/src" "$prefix/include" "$prefix/lib" "$prefix/licenses"
  local t0=$SECONDS
  local source
  for source in "${WINDOWS_SOURCES[@]}"; do
    fetch_source "${source%%=*}" "${source#*=}"
  done
  log "sources fetched in $((SECONDS - t0)) s"

  # Two chains at once, each with its own log: SDL2 then Dear ImGui (which
  # needs SDL2's headers), and the rest. SDL2's configure step makes some 350
  # compiler checks one after another, which leaves the other cores to the
  # rest; both chains' builds use every core.
  mkdir -p "$dir/build"
  local sdl_log="$dir/build/sdl2-imgui.log" rest_log="$dir/build/others.log"
  (
    build_sdl2
    build_imgui
  ) >"$sdl_log" 2>&1 &
  local sdl_chain=$!
  (
    build_sqlite3
    build_zlib
    build_zstd
    build_openxr_loader
    build_googletest
    install_nlohmann_json
    install_stb
  ) >"$rest_log" 2>&1 &
  local rest_chain=$!
  local failed=()
  wait "$sdl_chain" || failed+=("$sdl_log")
  wait "$rest_chain" || failed+=("$rest_log")
  grep -h '^build-windows:' "$sdl_log" "$rest_log" >&2 || true
  if [ ${#failed[@]} -gt 0 ]; then
    local f
    for f in "${failed[@]}"; do
      echo "--- the end of $f" >&2
      tail -n 40 "$f" >&2
    done
    fail "a library did not build (logs: ${failed[*]})"
  fi
  log "libraries built in $((SECONDS - t0)) s"
}

# ccache's objects stay with the libraries' cache.
telvane_ccache "$repo" "$dir/ccache"
cross_cmake() {
  cmake -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${CCACHE_LAUNCHER[@]}" "$@" >&2
}
cc="x86_64-w64-mingw32-gcc-posix"
cxx="x86_64-w64-mingw32-g++-posix"
licence() { # NAME FILE...: keeps the licence texts for the zip
  mkdir -p "$prefix/licenses/$1"
  cp "${@:2}" "$prefix/licenses/$1/"
}

# SDL2 with video, events and threads only: no audio, joystick, haptics,
# sensors or 2D renderer, which the program does not use.
build_sdl2() {
  [ -f "$dir/built-sdl2" ] && return
  local t=$SECONDS
  cross_cmake -S "$dir/src/libsdl2/tree" -B "$dir/build/sdl2" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=OFF \
    -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
    -DSDL_POWER=OFF -DSDL_RENDER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_VULKAN=OFF \
    -DSDL_DIRECTX=OFF -DSDL_RENDER_D3D=OFF -DSDL_WASAPI=OFF -DSDL_OPENGLES=OFF \
    -DSDL_XINPUT=OFF -DSDL_VIRTUAL_JOYSTICK=OFF -DSDL_DISKAUDIO=OFF -DSDL_DUMMYAUDIO=OFF
  cmake --build "$dir/build/sdl2" -j"$jobs" --target install >&2
  licence SDL2 "$dir/src/libsdl2/tree/LICENSE.txt"
  touch "$dir/built-sdl2"
  log "SDL2 built in $((SECONDS - t)) s"
}

# Dear ImGui's core, the C++ string helpers and the SDL2 and OpenGL 3
# backends, with the bundled stb parts, as the Linux library has them.
build_imgui() {
  [ -f "$dir/built-imgui" ] && return
  local t=$SECONDS src="$dir/src/imgui/tree" out="$dir/build/imgui"
  mkdir -p "$out" "$prefix/include/imgui/backends"
  # The SDL2 backend's file is named after SDL2 from Dear ImGui 1.87 on.
  local sdl_backend="" f
  for f in backends/imgui_impl_sdl2.cpp backends/imgui_impl_sdl.cpp; do
    if [ -f "$src/$f" ]; then
      sdl_backend="$f"
      break
    fi
  done
  [ -n "$sdl_backend" ] || fail "no SDL2 backend in Dear ImGui's source ($src/backends)"
  local sources=(imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp
    misc/cpp/imgui_stdlib.cpp "$sdl_backend" backends/imgui_impl_opengl3.cpp)
  local objects=() f
  for f in "${sources[@]}"; do objects+=("$out/$(basename "${f%.cpp}").o"); done
  for f in "${sources[@]}"; do
    echo "$cxx -O2 -w -DSDL_MAIN_HANDLED -I$src -I$prefix/include/SDL2 -c $src/$f -o $out/$(basename "${f%.cpp}").o"
  done | xargs -P"$jobs" -I{} sh -c '{}' >&2
  rm -f "$prefix/lib/libimgui.a"
  x86_64-w64-mingw32-gcc-ar-posix rcs "$prefix/lib/libimgui.a" "${objects[@]}"
  cp "$src"/*.h "$src"/misc/cpp/*.h "$prefix/include/imgui/"
  cp "$src"/backends/*.h "$prefix/include/imgui/backends/"
  licence imgui "$src/LICENSE.txt"
  touch "$dir/built-imgui"
  log "Dear ImGui built in $((SECONDS - t)) s"
}

# SQLite's amalgamation, made by its own build on this machine, compiled once.
build_sqlite3() {
  [ -f "$dir/built-sqlite3" ] && return
  local t=$SECONDS out="$dir/build/sqlite3"
  mkdir -p "$out"
  (cd "$out" && "$dir/src/sqlite3/tree/configure" --disable-tcl >/dev/null &&
    make -s sqlite3.c >/dev/null) >&2 || fail "the SQLite amalgamation could not be made"
  "$cc" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DQS=0 \
    -c "$out/sqlite3.c" -o "$out/sqlite3.o"
  rm -f "$prefix/lib/libsqlite3.a"
  x86_64-w64-mingw32-gcc-ar-posix rcs "$prefix/lib/libsqlite3.a" "$out/sqlite3.o"
  cp "$out/sqlite3.h" "$prefix/include/"
  mkdir -p "$prefix/licenses/SQLite"
  echo "SQLite is in the public domain." >"$prefix/licenses/SQLite/LICENSE.txt"
  touch "$dir/built-sqlite3"
  log "SQLite built in $((SECONDS - t)) s"
}

# zlib's compression library (the takes' checksums use its CRC-32).
build_zlib() {
  [ -f "$dir/built-zlib" ] && return
  local t=$SECONDS src="$dir/src/zlib/tree" out="$dir/build/zlib"
  mkdir -p "$out"
  local f objects=()
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do
    "$cc" -O2 -w -c "$src/$f.c" -o "$out/$f.o"
    objects+=("$out/$f.o")
  done
  rm -f "$prefix/lib/libz.a"
  x86_64-w64-mingw32-gcc-ar-posix rcs "$prefix/lib/libz.a" "${objects[@]}"
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
  mkdir -p "$prefix/licenses/zlib"
  sed -n '/Copyright/,/madler/p' "$src/zlib.h" >"$prefix/licenses/zlib/LICENSE.txt"
  touch "$dir/built-zlib"
  log "zlib built in $((SECONDS - t)) s"
}

# Zstandard's library, compression and decompression only (the takes' rows of
# samples are compressed with it); the C sources without the x86-64 assembly,
# which the ELF-only build of it needs.
build_zstd() {
  [ -f "$dir/built-zstd" ] && return
  local t=$SECONDS src="$dir/src/libzstd/tree/lib" out="$dir/build/zstd"
  mkdir -p "$out"
  local f objects=()
  for f in "$src"/common/*.c "$src"/compress/*.c "$src"/decompress/*.c; do
    "$cc" -O2 -w -DZSTD_DISABLE_ASM -DXXH_NAMESPACE=ZSTD_ -I"$src" -I"$src/common" \
      -c "$f" -o "$out/$(basename "$f" .c).o"
    objects+=("$out/$(basename "$f" .c).o")
  done
  rm -f "$prefix/lib/libzstd.a"
  x86_64-w64-mingw32-gcc-ar-posix rcs "$prefix/lib/libzstd.a" "${objects[@]}"
  cp "$src/zstd.h" "$src/zstd_errors.h" "$src/zdict.h" "$prefix/include/"
  licence zstd "$dir/src/libzstd/tree/LICENSE"
  touch "$dir/built-zstd"
  log "zstd built in $((SECONDS - t)) s"
}

# The OpenXR loader, static, with the JSON reader it bundles upstream (which
# Debian's source leaves out) from Debian's jsoncpp source.
build_openxr_loader() {
  [ -f "$dir/built-openxr" ] && return
  local t=$SECONDS src="$dir/src/openxr-sdk-source/tree"
  mkdir -p "$src/src/external"
  rm -rf "$src/src/external/jsoncpp"
  ln -s "$dir/src/libjsoncpp/tree" "$src/src/external/jsoncpp"
  cross_cmake -S "$src" -B "$dir/build/openxr" -DDYNAMIC_LOADER=OFF -DBUILD_TESTS=OFF \
    -DBUILD_API_LAYERS=OFF -DBUILD_CONFORMANCE_TESTS=OFF -DBUILD_WITH_SYSTEM_JSONCPP=OFF \
    -DBUILD_ALL_EXTENSIONS=OFF -DPython3_EXECUTABLE="$(command -v python3)"
  cmake --build "$dir/build/openxr" -j"$jobs" --target openxr_loader >&2
  cmake --install "$dir/build/openxr" >&2
  licence OpenXR "$src/LICENSE"
  licence jsoncpp "$dir/src/libjsoncpp/tree/LICENSE"
  touch "$dir/built-openxr"
  log "OpenXR loader built in $((SECONDS - t)) s"
}

build_googletest() {
  [ -f "$dir/built-googletest" ] && return
  local t=$SECONDS
  cross_cmake -S "$dir/src/googletest/tree" -B "$dir/build/googletest" -DBUILD_GMOCK=ON \
    -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
  cmake --build "$dir/build/googletest" -j"$jobs" --target install >&2
  touch "$dir/built-googletest"
  log "GoogleTest built in $((SECONDS - t)) s"
}

install_nlohmann_json() {
  [ -f "$dir/built-nlohmann-json" ] && return
  rm -rf "$prefix/include/nlohmann"
  cp -r "$dir/src/nlohmann-json3/tree/single_include/nlohmann" "$prefix/include/"
  touch "$dir/built-nlohmann-json"
}

# stb's image writer (the Scene's "Save Picture"), a header the program
# compiles itself, where the Linux build finds it (pkg-config's stb folder).
install_stb() {
  [ -f "$dir/built-stb" ] && return
  mkdir -p "$prefix/include/stb"
  cp "$dir/src/libstb/tree/stb_image_write.h" "$prefix/include/stb/"
  licence stb "$dir/src/libstb/tree/LICENSE"
  touch "$dir/built-stb"
}

# The stamps of what is built from source package NAME.
built_from() {
  case "$1" in
  libsdl2) echo sdl2 imgui ;;
  openxr-sdk-source | libjsoncpp) echo openxr ;;
  nlohmann-json3) echo nlohmann-json ;;
  libzstd) echo zstd ;;
  libstb) echo stb ;;
  *) echo "$1" ;;
  esac
}

# Downloads source package NAME=VERSION into $dir/src/NAME, checks it against
# the signed index and unpacks it (with the Debian changes) into
# $dir/src/NAME/tree. A new version drops what was built from the old one.
fetch_source() {
  local name="$1" version="$2" where="$dir/src/$1"
  if [ -f "$where/.unpacked-$version" ]; then return; fi
  local built
  for built in $(built_from "$name"); do rm -f "$dir/built-$built"; done
  rm -rf "$where"
  debian_source_fetch "$name" "$version" "$where"
  mkdir -p "$where/tree"
  tar -xf "$where/$DEBIAN_SOURCE_ORIG" -C "$where/tree" --strip-components=1
  if [ -n "$DEBIAN_SOURCE_DEBIAN" ]; then
    tar -xf "$where/$DEBIAN_SOURCE_DEBIAN" -C "$where/tree"
    if [ -f "$where/tree/debian/patches/series" ]; then
      local patch
      while read -r patch _; do
        case "$patch" in '' | '#'*) continue ;; esac
        patch -d "$where/tree" -p1 -s -N <"$where/tree/debian/patches/$patch" >&2 ||
          fail "$name: Debian patch $patch does not apply"
      done <"$where/tree/debian/patches/series"
    fi
  fi
  touch "$where/.unpacked-$version"
  log "$name $version fetched and verified"
}

# The stamp holds the recipe and every library's version: a cache built
# otherwise is brought up to date. A cache from before the stamp held them
# is taken as it is when its sources are the pinned versions.
stamp_text() {
  echo "recipe $deps_recipe"
  printf '%s\n' "${WINDOWS_SOURCES[@]}"
}
stamp_current() {
  [ -f "$stamp" ] || return 1
  [ "$(cat "$stamp")" = "$(stamp_text)" ] && return 0
  [ -s "$stamp" ] && return 1
  local source
  for source in "${WINDOWS_SOURCES[@]}"; do
    [ -f "$dir/src/${source%%=*}/.unpacked-${source#*=}" ] || return 1
  done
  stamp_text >"$stamp"
}

t_start=$SECONDS
if stamp_current; then
  log "libraries already built in $dir"
else
  # One build at a time per machine: parallel runs wait for the first.
  exec 9>"$dir/.lock"
  flock 9
  if ! stamp_current; then
    rm -f "$stamp"
    build_dependencies
    stamp_text >"$stamp"
  fi
  exec 9>&-
fi
if [ "$deps_only" -eq 1 ]; then
  echo "$dir"
  exit 0
fi

# The program, and with --tests the unit tests that run under Wine.
build="$repo/build-windows"
tests=OFF
targets=(telvane)
if [ "$with_tests" -eq 1 ]; then
  tests=ON
  targets+=(telvane_windows_tests)
fi
cmake -S "$repo" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DTELVANE_WINDOWS_PREFIX="$prefix" -DTELVANE_BUILD_TESTS="$tests" -DTELVANE_BUILD_BENCH=OFF \
  -DTELVANE_E2E=OFF "${CCACHE_LAUNCHER[@]}" >&2
for target in "${targets[@]}"; do
  cmake --build "$build" -j"$jobs" --target "$target" >&2
done

# The package: the program (which needs no DLL beyond Windows' own) and the
# licences of what is linked into it.
version=$(sed -n 's/.*kProgramVersion = "\(.*\)".*/\1/p' "$repo/app/shell/program_version.h")
[ -n "$version" ] || fail "no version in app/shell/program_version.h"
name="telvane-$version-windows-x64"
stage="$build/$name"
rm -rf "$stage"
mkdir -p "$stage"
x86_64-w64-mingw32-objcopy --strip-all "$build/telvane.exe" "$stage/telvane.exe"
cp -r "$prefix/licenses" "$stage/licenses"
mkdir -p "$repo/dist"
rm -f "$repo/dist/$name.zip"
(cd "$build" && zip -qr "$repo/dist/$name.zip" "$name")
log "dist/$name.zip in $((SECONDS - t_start)) s"
echo "$repo/dist/$name.zip"
