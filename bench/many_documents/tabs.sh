#!/usr/bin/env bash
# The real program's memory with documents in tabs: opens each FILE in a tab of one program on
# the X display of $DISPLAY (Xvfb 1600x1000, no window manager), drags each tab's thumbnail
# scroll bar from top to bottom in 2 s (xdotool), waits 15 s and prints the peak and settled
# resident size. A fresh private profile each run.
#
#   DISPLAY=:N bench/many_documents/tabs.sh [--program PATH] FILE...
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/bench/common/drive-program.sh"
require_arguments "DISPLAY=:N bench/many_documents/tabs.sh [--program PATH] FILE..." 1 "" "$@"
make_private_profile

# The thumbnail column's scroll bar of the first window, where a 1600x1000 screen puts it.
drag() {
    xdotool mousemove 400 268 mousedown 1
    for y in $(seq 268 4 840); do
        xdotool mousemove 400 "$y"
        sleep 0.014
    done
    xdotool mouseup 1
    sleep 2
}

"$program" "$1" >/dev/null 2>&1 &
pid=$!
sleep 4
drag
for file in "${@:2}"; do
    "$program" "$file" >/dev/null 2>&1  # handed to the running program: a new tab
    sleep 2
    drag
done
sleep 15
mib() { awk -v key="$1" '$1 == key":" {print int($2 / 1024)}' "/proc/$pid/status"; }
echo "$# documents: peak $(mib VmHWM) MiB, settled $(mib VmRSS) MiB"
kill "$pid"
wait "$pid" 2>/dev/null || true
