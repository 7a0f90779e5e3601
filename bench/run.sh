#!/usr/bin/env bash
# Builds the benchmarks in a Release folder of their own and runs one: bench/run.sh NAME [ARGS…]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
name="${1:-render_vs_mutool}"
# The manuals the benchmarks measure, and the readers the start-up benchmark times with --peers.
lists=("$root/bench/packages.txt")
for argument in "$@"; do
    if [ "$argument" = --peers ]; then lists+=("$root/bench/peers.txt"); fi
done
missing=()
for package in $(sed 's/#.*//' "${lists[@]}"); do
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" = installed ] || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing what the benchmarks measure: ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
shift || true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLVANE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target "$name" -j"${JOBS:-4}"
# Readers that talk to a session bus (evince, okular) get one of their own when there is none.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- "$build/bin/$name" "$@"
fi
exec "$build/bin/$name" "$@"
