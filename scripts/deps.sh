# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the other scripts: installs the Debian packages named in its
# arguments that are not installed yet, as root or through sudo.

# As root, nothing; otherwise sudo, or a failure that says why. $1 says
# what for, $2... the packages it needs, for an administrator to install.
altlog_sudo() {
    ALTLOG_SUDO=()
    [ "$(id -u)" -eq 0 ] && return 0
    if ! command -v sudo >/dev/null; then
        echo "altlog: need root or sudo to $1" >&2
        altlog_ask_admin "${@:2}"
        return 1
    fi
    ALTLOG_SUDO=(sudo)
}

# What a user who may not install tells the administrator who may.
altlog_ask_admin() {
    [ $# -gt 0 ] || return 0
    echo "altlog: ask an administrator to install them: apt-get install -y $*" >&2
}

# apt-get with no questions asked. sudo resets the environment, so the
# variable goes in through env, behind sudo.
altlog_apt() {
    "${ALTLOG_SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"
}

# apt-get install, its progress and dpkg's dropped, and of its standard
# error what is no fault of ours: without apt-utils, debconf says it delays
# configuring; a package file in a folder that apt's own user cannot read
# is fetched as root, which apt notes.
altlog_apt_install() {
    altlog_apt install -y -qq "$@" 2>&1 >/dev/null \
        | { grep -v -e '^debconf: delaying package configuration' -e '^N: Download is performed unsandboxed' \
            || true; } >&2
    return "${PIPESTATUS[0]}"
}

# Installing failed through sudo: sudo's own words stand above; these say
# what to ask for when the user may not use it.
altlog_install_failed() {
    [ ${#ALTLOG_SUDO[@]} -gt 0 ] || return 0
    echo "altlog: could not install through sudo: $*" >&2
    echo "altlog: if you may not use sudo here, ask an administrator to install them: apt-get install -y $*" >&2
}

altlog_install() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    altlog_sudo "install: ${missing[*]}" "${missing[@]}" || return 1
    echo "Installing: ${missing[*]}" >&2
    if ! altlog_apt update -qq || ! altlog_apt_install --no-install-recommends "${missing[@]}"; then
        altlog_install_failed "${missing[@]}"
        return 1
    fi
}

# Installs package files, such as those cpack builds.
altlog_install_files() {
    altlog_sudo "install $*" || return 1
    altlog_apt_install "$@" || { altlog_install_failed "$@"; return 1; }
}

altlog_remove() {
    altlog_sudo "remove: $*" || return 1
    altlog_apt remove -y -qq "$@" >/dev/null
}

# The packages that build altlog against Qt 6.
ALTLOG_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev)
# And the viewer: Qt Widgets, Charts (whose CMake package needs the
# OpenGL one on Debian 12) and SerialPort, and a font, so that text is
# drawn offscreen; Qt's SQLite and PostgreSQL drivers, for the logbook.
ALTLOG_VIEWER_PACKAGES=(qt6-charts-dev qt6-serialport-dev libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev libpq-dev libqt6opengl6-dev fonts-dejavu-core)

# Configures the folder $1 (default: build) with the rest of the arguments
# passed to CMake.
altlog_configure() {
    local dir=${1:-build}
    shift || true
    cmake -S "$ALTLOG_ROOT" -B "$ALTLOG_ROOT/$dir" -G Ninja "$@" >/dev/null
}

# Configures and builds everything in the folder $1 (default: build).
altlog_build() {
    altlog_configure "$@"
    cmake --build "$ALTLOG_ROOT/${1:-build}"
}

# scripts/run and scripts/test share build/ with the same settings, so that
# neither makes the other configure and rebuild anew. Warnings fail the build
# in CI.
altlog_configure_main() {
    altlog_configure build -DBUILD_TESTING=ON -DALTLOG_WERROR="${CI:+ON}" "$@"
}

# Whether the arguments of altlog (the program $1) name a LOG, found as
# altlog finds them: by the options its --help lists, each with the value
# it takes, so that a new option cannot be missed here. Status 0 when they
# name one, 1 when they name none, 2 when altlog would refuse them (its
# own message says why).
altlog_names_log() {
    local program=$1 help line token tokens name short='' long='' parsed arg seen=0 operands=0
    shift
    help=$("$program" --help) || return 2
    # The option column: each line that begins with an option, its tokens
    # up to the first that is no option (-f, --format=FORMAT  text ...).
    while IFS= read -r line; do
        [[ $line =~ ^\ {2,6}- ]] || continue
        local letter=
        # Into words without globbing: --phases[=table] is no pattern.
        read -ra tokens <<<"$line"
        for token in "${tokens[@]}"; do
            [[ $token == -* ]] || break
            token=${token%,}
            if [[ $token =~ ^-([A-Za-z])$ ]]; then
                letter=${BASH_REMATCH[1]}
            elif [[ $token =~ ^--([a-z][a-z-]*)(\[=[^]]*\]|=.*)?$ ]]; then
                name=${BASH_REMATCH[1]}
                case ${BASH_REMATCH[2]} in
                '') long+=,$name; short+=$letter ;;
                '['*) long+=,$name::; short+=${letter:+$letter::} ;;
                *) long+=,$name:; short+=${letter:+$letter:} ;;
                esac
                letter=
            fi
        done
    done <<<"$help"
    [ -n "$long" ] || return 2
    parsed=$(getopt -q -o "$short" -l "${long#,}" -- "$@") || return 2
    eval "set -- $parsed"
    for arg in "$@"; do
        [ "$seen" = 1 ] && operands=$((operands + 1))
        [ "$arg" = -- ] && seen=1
    done
    [ "$operands" -gt 0 ]
}

ALTLOG_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
