# shellcheck shell=bash
# Installs Debian packages that are missing, for the scripts that need them.
# Sourced:
#
#   . "$scripts/lib/packages.sh"     # $scripts: the scripts/ folder
#   install_missing_packages PACKAGE...
#
# Does nothing when every package named is installed; otherwise updates the
# package lists and installs the missing ones, without recommends and
# without questions, through sudo when not root. A failure of apt-get ends a
# script run with set -e.

install_missing_packages() {
    local missing=() package sudo=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -qx 'install ok installed' ||
            missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    echo "installing: ${missing[*]}"
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"
}
