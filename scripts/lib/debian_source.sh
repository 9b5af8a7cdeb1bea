# shellcheck shell=bash disable=SC2034
# Fetching Debian source packages through a private apt configuration (its
# own sources list, state and cache folders) on the mirror this machine
# already uses, so the machine's own apt setup stays untouched. Sourced by
# scripts/install-monado.sh and scripts/build-windows.sh; every failure is
# one line on stderr and exit status 1.
#
#   debian_apt_setup FOLDER SUITE...   configures and updates; sets DEBIAN_APT_OPTS
#   debian_source_fetch NAME VERSION FOLDER
#                                      downloads NAME=VERSION into FOLDER and checks
#                                      every file against the signed index; sets
#                                      DEBIAN_SOURCE_ORIG and DEBIAN_SOURCE_DEBIAN

DEBIAN_APT_OPTS=()
DEBIAN_MIRROR=""
DEBIAN_SUITES=""

debian_source_fail() {
  echo "${DEBIAN_SOURCE_LOG_NAME:-debian-source}: $*" >&2
  exit 1
}

# The first URI of a deb822 stanza or a one-line entry that is not the
# security archive.
debian_mirror() {
  local f uri
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri=$(awk 'tolower($1) == "uris:" { for (i = 2; i <= NF; i++) print $i }' "$f" |
      grep -v -- '-security' | grep -E '^https?://' | head -n1 || true)
    if [ -n "$uri" ]; then
      echo "${uri%/}"
      return
    fi
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    uri=$(awk '$1 == "deb" || $1 == "deb-src" {
             for (i = 2; i <= NF; i++) if ($i ~ /^https?:\/\//) { print $i; break } }' "$f" |
      grep -v -- '-security' | head -n1 || true)
    if [ -n "$uri" ]; then
      echo "${uri%/}"
      return
    fi
  done
}

debian_apt_setup() {
  local apt_dir="$1" suite
  shift
  DEBIAN_MIRROR=$(debian_mirror)
  [ -n "$DEBIAN_MIRROR" ] || debian_source_fail "no Debian mirror found in /etc/apt/sources.list{,.d}"
  DEBIAN_SUITES="$*"
  mkdir -p "$apt_dir/etc/preferences.d" "$apt_dir/state/lists/partial" \
    "$apt_dir/cache/archives/partial"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  for suite in "$@"; do
    echo "deb-src [signed-by=$keyring] $DEBIAN_MIRROR $suite main"
  done >"$apt_dir/etc/sources.list"
  DEBIAN_APT_OPTS=(
    -o "Dir::Etc::SourceList=$apt_dir/etc/sources.list"
    -o "Dir::Etc::SourceParts=/nonexistent"
    -o "Dir::Etc::PreferencesParts=$apt_dir/etc/preferences.d"
    -o "Dir::State=$apt_dir/state"
    -o "Dir::State::status=/var/lib/dpkg/status"
    -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=$(id -un)"
    -o "Acquire::Languages=none"
  )
  local errors
  errors=$(apt-get "${DEBIAN_APT_OPTS[@]}" -qq update 2>&1 >/dev/null) ||
    debian_source_fail "apt-get update of $DEBIAN_SUITES at $DEBIAN_MIRROR failed: $(debian_first_error "$errors")"
}

debian_first_error() {
  local line
  line=$(grep -m1 -E '^(E|W):' <<<"$1" || true)
  [ -n "$line" ] || line=$(head -n1 <<<"$1")
  echo "$line"
}

# "sha256  file" for every file of NAME=VERSION in the index.
debian_source_checksums() {
  apt-cache "${DEBIAN_APT_OPTS[@]}" showsrc "$1" 2>/dev/null | awk -v v="$2" '
    /^Package:/ { here = 0 }
    $1 == "Version:" { here = ($2 == v) }
    /^Checksums-Sha256:/ { s = here; next }
    /^[^ ]/ { s = 0 }
    s && NF == 3 { print $1 "  " $3 }'
}

debian_source_fetch() {
  local name="$1" version="$2" where="$3" sums errors listed
  sums=$(debian_source_checksums "$name" "$version")
  if [ -z "$sums" ]; then
    listed=$(apt-cache "${DEBIAN_APT_OPTS[@]}" showsrc "$name" 2>/dev/null |
      awk '$1 == "Version:" { print $2 }' | sort -uV | paste -sd' ' -)
    debian_source_fail "$name $version is not in $DEBIAN_SUITES at $DEBIAN_MIRROR" \
      "(listed: ${listed:-none}); set the version in scripts/versions.sh"
  fi
  mkdir -p "$where"
  if ! (cd "$where" && sha256sum -c --quiet - <<<"$sums" >/dev/null 2>&1); then
    errors=$(cd "$where" && apt-get "${DEBIAN_APT_OPTS[@]}" -qq source --download-only \
      "$name=$version" 2>&1 >/dev/null) ||
      debian_source_fail "fetching $name $version from $DEBIAN_SUITES at $DEBIAN_MIRROR" \
        "failed: $(debian_first_error "$errors")"
    (cd "$where" && sha256sum -c --quiet - <<<"$sums" >/dev/null 2>&1) ||
      debian_source_fail "$name $version from $DEBIAN_MIRROR does not match the signed index's" \
        "sha256 (in $where)"
  fi
  DEBIAN_SOURCE_ORIG=$(awk '$2 ~ /\.orig\.tar\./ { print $2; exit }' <<<"$sums")
  DEBIAN_SOURCE_DEBIAN=$(awk '$2 ~ /\.debian\.tar\./ { print $2; exit }' <<<"$sums")
  [ -n "$DEBIAN_SOURCE_ORIG" ] || debian_source_fail "$name $version has no upstream tarball"
}
