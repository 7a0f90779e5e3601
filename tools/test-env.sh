# Sourced by the test scripts: a fresh private HOME, XDG folders and TMPDIR for the test run,
# removed when the script exits, and the Qt variables of headless tests.
sandbox="$(mktemp -d /tmp/folvane-test.XXXXXX)"
chmod 700 "$sandbox"
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox"/{home,config,data,cache,runtime,tmp}
chmod 700 "$sandbox"/*
export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data" \
       XDG_CACHE_HOME="$sandbox/cache" XDG_RUNTIME_DIR="$sandbox/runtime" TMPDIR="$sandbox/tmp"
# A session bus where nothing listens: no test reaches the user's bus or keyring.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$sandbox/runtime/no-bus"
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software LC_ALL=C.UTF-8 TZ=UTC
