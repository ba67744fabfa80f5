# Installs Debian packages that are missing. Sourced by the other scripts.
#   ensure_packages NAME...   NAME may carry an architecture: wine32:i386

apt_updated=
ensure_packages() {
    local missing=() name
    for name in "$@"; do
        if [[ "$(dpkg-query -W -f='${Status}' "$name" 2>/dev/null)" != "install ok installed" ]]; then
            missing+=("$name")
        fi
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0

    local sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        if ! command -v sudo >/dev/null; then
            echo "missing packages: ${missing[*]} (install them as root)" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    for name in "${missing[@]}"; do
        if [[ $name == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
            "${sudo[@]}" dpkg --add-architecture i386
            apt_updated=
        fi
    done
    echo "installing: ${missing[*]}" >&2
    if [[ -z $apt_updated ]]; then
        "${sudo[@]}" apt-get update -qq
        apt_updated=yes
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# project_version BUILD_DIR: the version that CMakeLists.txt's project() set,
# as CMake recorded it in the cache of a configured build folder.
project_version() { sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"; }

# project_commands BUILD_DIR: the commands that CMakeLists.txt declares
# (vantok_command), one a line, as CMake recorded them in the cache of a
# configured build folder.
project_commands() { sed -n 's/^VANTOK_COMMANDS:INTERNAL=//p' "$1/CMakeCache.txt" | tr ';' '\n'; }
