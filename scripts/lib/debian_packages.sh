# shellcheck shell=bash
# Installing the Debian packages a script needs, skipping apt entirely when
# they are all there. Sourced by scripts/install-deps.sh and
# scripts/build-windows.sh.

# Prints the packages of the arguments that are not installed, one a line.
debian_missing_packages() {
  # One query for all: dpkg-query lists what it knows, installed or not.
  {
    dpkg-query -W -f='installed ${Package} ${db:Status-Abbrev}\n' "$@" 2>/dev/null || true
    printf 'wanted %s\n' "$@"
  } | awk '$1 == "installed" && $3 == "ii" { have[$2] = 1 } $1 == "wanted" && !have[$2] { print $2 }'
}

# Installs the packages of the arguments that are missing.
debian_install_missing() {
  local missing=()
  mapfile -t missing < <(debian_missing_packages "$@")
  [ ${#missing[@]} -gt 0 ] || return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends \
    "${missing[@]}" >&2
}
