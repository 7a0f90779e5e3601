#!/usr/bin/env bash
# Builds Folvane and starts it, opening FILE when one is given.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [ -f "$root/src/main/CMakeLists.txt" ]; then
    "$root/tools/setup.sh" Doxenta
else
    "$root/tools/setup.sh"
fi
if [ ! -x "$root/build/bin/Doxenta" ]; then
    echo "Doxenta is not built yet" >&2
    exit 1
fi
exec "$root/build/bin/Doxenta" "$@"
