#!/usr/bin/env bash
# Fuzzes opening and drawing documents: bench/fuzz/run.sh [SECONDS] (600 by default).
# Crashes and time-outs land in a findings folder outside the source tree.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-600}"

missing=()
for pkg in clang libclang-rt-14-dev; do
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null)" = "installed" ] || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

build="$root/build-fuzz"
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fsanitize=fuzzer-no-link"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFOLVANE_BUILD_FUZZ=ON -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --target fuzz_open_render fuzz_seeds -j"${JOBS:-4}"

work="${FOLVANE_FUZZ_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/folvane-fuzz}"
mkdir -p "$work/corpus" "$work/findings"
chmod 700 "$work"
"$build/bin/fuzz_seeds" "$work/corpus"

# MuPDF's store keeps caches between inputs, which the per-input leak check takes for leaks.
export ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
status=0
# The hostile seeds (200,000 annotations, 10 MB field values) take seconds each under the
# sanitizers, so a run is a time-out only past 30 s.
"$build/bin/fuzz_open_render" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$work/findings/" "$work/corpus" || status=$?
echo "Findings (crashes, time-outs) in $work/findings:"
ls -l "$work/findings"
exit $status
