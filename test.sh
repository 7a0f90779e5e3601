#!/usr/bin/env bash
# Builds everything with tests and runs them all under ctest in a private sandbox.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

start=$(date +%s)
"$root/tools/setup.sh"
built=$(date +%s)
echo "Build took $((built - start)) s"

sandbox="$(mktemp -d /tmp/folvane-test.XXXXXX)"
chmod 700 "$sandbox"
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox"/{home,config,data,cache,runtime,tmp}
chmod 700 "$sandbox"/*
export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data" \
       XDG_CACHE_HOME="$sandbox/cache" XDG_RUNTIME_DIR="$sandbox/runtime" TMPDIR="$sandbox/tmp"
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software LC_ALL=C.UTF-8 TZ=UTC

status=0
ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j"$(nproc)" || status=$?
echo "Tests took $(( $(date +%s) - built )) s"
exit $status
