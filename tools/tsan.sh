#!/usr/bin/env bash
# Builds only the PDF engine and its tests with ThreadSanitizer in build-tsan/ and runs them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-tsan"
flags="-fsanitize=thread -g -O1"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" --target PagironTests -j"${JOBS:-4}"

source "$root/tools/test-env.sh"
# Qt is not instrumented: its reference counts (QImage handed from a worker) look like races.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tools/tsan.supp"

ctest --test-dir "$build" -R '^PagironTests\.' --output-on-failure -j"${JOBS:-4}"
