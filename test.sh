#!/usr/bin/env bash
# Builds everything with tests and runs them all under ctest in a private sandbox.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

start=$(date +%s)
"$root/tools/setup.sh"
built=$(date +%s)
echo "Build took $((built - start)) s"

source "$root/tools/test-env.sh"

status=0
ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j"$(nproc)" || status=$?
echo "Tests took $(( $(date +%s) - built )) s"
exit $status
