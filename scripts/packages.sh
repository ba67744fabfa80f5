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

# The Debian packages each stage of scripts/test needs, by stage.
#   stage_packages STAGE...   their names, one a line, each once
# The test build (the test preset): what configures and builds it and what
# its own suites run (strace, setfacl, mkfs.ext4, localedef, bindfs,
# pkg-config for the consumer project).
test_build_packages=(cmake g++ ninja-build googletest libgtest-dev nlohmann-json3-dev groff-base)
test_run_packages=(strace acl e2fsprogs locales libc-l10n bindfs fuse3 pkg-config python3)
clang_packages=(clang libclang-rt-dev)
python_packages=(pybind11-dev python3-pybind11 python3-dev python3-pytest python3-venv python3-pip mypy
    python3-setuptools python3-wheel python3-dask python3-distributed python3-psutil)
win32_packages=(g++-mingw-w64-i686 wine wine32:i386)
web_packages=(emscripten node-acorn chromium chromium-driver python3-selenium)
declare -A stage_package_lists=(
    [gcc]="${test_build_packages[*]} ${test_run_packages[*]}"
    [python]="cmake g++ ninja-build nlohmann-json3-dev groff-base ${python_packages[*]}"
    [scale]="${test_build_packages[*]} parallel openssh-server openssh-client rsync"
    [slurm]="${test_build_packages[*]} slurm-wlm munge"
    [clang]="${test_build_packages[*]} ${clang_packages[*]} pybind11-dev python3-pybind11 python3-dev"
    [sanitize]="${test_build_packages[*]} ${test_run_packages[*]} ${clang_packages[*]}"
    [tsan]="${test_build_packages[*]} ${clang_packages[*]}"
    [fuzz]="cmake ninja-build nlohmann-json3-dev groff-base ${clang_packages[*]}"
    [win32]="cmake ninja-build nlohmann-json3-dev googletest groff-base ${win32_packages[*]}"
    [web]="${test_build_packages[*]} ${web_packages[*]}"
    [static]="${test_build_packages[*]} ${clang_packages[*]} clang-tidy clang-format-14 eslint git cppcheck g++-mingw-w64-i686 pybind11-dev python3-pybind11 python3-dev"
    [packaging]="${test_build_packages[*]} ${win32_packages[*]} ${web_packages[*]} ${python_packages[*]} dpkg-dev file zip unzip git lintian abigail-tools pkg-config binutils xz-utils"
)
stage_packages() {
    local stage
    for stage in "$@"; do
        [[ -n ${stage_package_lists[$stage]:-} ]] || { echo "no package list for the stage $stage" >&2; return 1; }
        # shellcheck disable=SC2086 # the names, a word each
        printf '%s\n' ${stage_package_lists[$stage]}
    done | awk '!seen[$0]++'
}

# project_version BUILD_DIR: the version that CMakeLists.txt's project() set,
# as CMake recorded it in the cache of a configured build folder.
project_version() { sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"; }

# project_commands BUILD_DIR: the commands that CMakeLists.txt declares
# (vantok_command), one a line, as CMake recorded them in the cache of a
# configured build folder.
project_commands() { sed -n 's/^VANTOK_COMMANDS:INTERNAL=//p' "$1/CMakeCache.txt" | tr ';' '\n'; }
