# Sourced by the other scripts: installs the Debian packages named in its
# arguments that are not installed yet, as root or through sudo.

altlog_install() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "altlog: need root or sudo to install: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The packages that build altlog against Qt 6.
ALTLOG_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev)

# Configures and builds in the folder $1 (default: build), with the rest of
# the arguments passed to CMake.
altlog_build() {
    local dir=${1:-build}
    shift || true
    cmake -S "$ALTLOG_ROOT" -B "$ALTLOG_ROOT/$dir" -G Ninja "$@" >/dev/null
    cmake --build "$ALTLOG_ROOT/$dir"
}

ALTLOG_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
