#!/usr/bin/env bash
# Builds the benchmarks in a Release folder of their own and runs one: bench/run.sh NAME [ARGS…]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
name="${1:-render_vs_mutool}"
shift || true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLVANE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target "$name" -j"${JOBS:-4}"
exec "$build/bin/$name" "$@"
