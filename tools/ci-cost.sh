#!/usr/bin/env bash
# What CI costs on an N-core machine: clones the committed checkout into a temporary folder and
# runs ./test.sh there pinned to the first N cores, with no compiler cache, then prints the build
# and test minutes and the machine's load before and after. Other work on the machine slows
# the run down, so the figure is an upper bound unless the machine is idle.
#   tools/ci-cost.sh N [--keep]    --keep leaves the clone (its folder is printed)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if ! [[ "${1:-}" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 N [--keep]" >&2
    exit 2
fi
cores="$1"
keep="${2:-}"
available="$(nproc --all)"
if [ "$cores" -gt "$available" ]; then
    echo "$0: this machine has $available cores" >&2
    exit 2
fi

clone="$(mktemp -d /tmp/folvane-ci-cost.XXXXXX)"
if [ "$keep" != "--keep" ]; then
    trap 'rm -rf "$clone"' EXIT
fi
git clone --quiet --no-hardlinks "$root" "$clone/folvane"
echo "commit $(git -C "$clone/folvane" rev-parse --short HEAD), $cores cores (taskset -c 0-$((cores - 1))), no compiler cache"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

log="$clone/test.log"
started=$(date +%s)
status=0
(
    cd "$clone/folvane"
    # Every tool picks its parallelism from the cores the process may use (nproc, ninja);
    # the build's own variable is set too, so a value from the caller does not leak in.
    CCACHE_DISABLE=1 CMAKE_BUILD_PARALLEL_LEVEL="$cores" taskset -c "0-$((cores - 1))" ./test.sh
) > "$log" 2>&1 || status=$?
ended=$(date +%s)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

build_s="$(sed -n 's/^Build took \([0-9]*\) s$/\1/p' "$log" | tail -1)"
test_s="$(sed -n 's/^Tests took \([0-9]*\) s$/\1/p' "$log" | tail -1)"
minutes() { awk -v s="$1" 'BEGIN { printf "%.1f", s / 60 }'; }
echo "build: $(minutes "${build_s:-0}") min (${build_s:-?} s)"
echo "tests: $(minutes "${test_s:-0}") min (${test_s:-?} s)"
echo "total: $(minutes $((ended - started))) min ($((ended - started)) s), ./test.sh exit status $status"
grep -E '^[0-9]+% tests passed|tests failed out of' "$log" | tail -1 || true
if [ "$status" -ne 0 ]; then
    echo "--- last lines of the run ---"
    tail -40 "$log"
fi
[ "$keep" = "--keep" ] && echo "clone kept in $clone (log: $log)"
exit "$status"
