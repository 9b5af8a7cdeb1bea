# shellcheck shell=bash disable=SC2034
# ccache for the project's builds, its objects among the project's cache
# folders (never ccache's default in the home folder): CCACHE_DIR when set,
# else FOLDER when given, else /var/cache/telvane-ccache as root or
# ${XDG_CACHE_HOME:-~/.cache}/telvane-ccache. Paths under the checkout's
# parent are made relative, so clones and worktrees share the objects.
#
#   telvane_ccache ROOT [FOLDER]   exports the settings and sets CCACHE_LAUNCHER,
#                                  the CMake arguments (empty without ccache)
telvane_ccache() {
  local root="$1" folder="${2:-}"
  CCACHE_LAUNCHER=()
  command -v ccache >/dev/null || return 0
  if [ -z "$folder" ]; then
    if [ "$(id -u)" -eq 0 ]; then
      folder=/var/cache/telvane-ccache
    else
      folder="${XDG_CACHE_HOME:-$HOME/.cache}/telvane-ccache"
    fi
  fi
  export CCACHE_DIR="${CCACHE_DIR:-$folder}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
  CCACHE_LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
}
