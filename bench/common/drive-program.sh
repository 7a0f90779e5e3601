# Sourced, without arguments, by the benchmarks that drive the real program: takes a leading
# "--program PATH" off the script's arguments (the Release program of build-bench/ otherwise)
# into $program, and gives make_private_profile and require_arguments.
program="$root/build-bench/bin/Doxenta"
if [ "${1:-}" = "--program" ]; then
    program="$2"
    shift 2
fi

# A fresh private profile (HOME and the XDG folders) in $profile, removed when the script exits,
# and the display's own Qt platform.
make_private_profile() {
    profile="$(mktemp -d)"
    trap 'rm -rf "$profile"' EXIT
    mkdir -p "$profile"/{config,data,cache,runtime}
    chmod 700 "$profile/runtime"
    export HOME="$profile" XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data"
    export XDG_CACHE_HOME="$profile/cache" XDG_RUNTIME_DIR="$profile/runtime"
    unset QT_QPA_PLATFORM QT_QUICK_BACKEND
}

# Exits with 2 and the usage line unless the script's arguments number from MIN to MAX (no upper
# bound when MAX is empty) and are not --help.
#   require_arguments USAGE MIN MAX "$@"
require_arguments() {
    local usage="$1" min="$2" max="$3"
    shift 3
    if [ $# -lt "$min" ] || { [ -n "$max" ] && [ $# -gt "$max" ]; } || [ "${1:-}" = "--help" ]; then
        echo "Usage: $usage" >&2
        exit 2
    fi
}
