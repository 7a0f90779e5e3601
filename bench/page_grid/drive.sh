#!/usr/bin/env bash
# Going back from the page grid of a long document in the real program: opens FILE on the X
# display of $DISPLAY (Xvfb 1600x1000, no window manager), and for each PAGE types it into the page
# field, opens the page grid (the left strip's second icon), clicks "Back" and prints the longest
# waits of the event loop over 50 ms after the click (GLOG_vmodule=EventLoopWatch=1). The
# controls are found at their places in the window's default size (1280x690). A fresh private
# profile each run.
#
#   DISPLAY=:N bench/page_grid/drive.sh [--program PATH] FILE PAGE...
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/bench/common/drive-program.sh"
require_arguments "DISPLAY=:N bench/page_grid/drive.sh [--program PATH] FILE PAGE..." 2 "" "$@"
make_private_profile
file="$1"
shift

log() { cat "$profile"/data/Doxenta/logs/Doxenta.2* 2>/dev/null || true; }
GLOG_vmodule=EventLoopWatch=1 "$program" "$file" >/dev/null 2>"$profile/stderr" &
pid=$!
for _ in $(seq 1200); do log | grep -q "first page painted" && break; sleep 0.1; done
sleep 5
eval "$(xdotool search --name Folvane getwindowgeometry --shell | head -6)"
at() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; }
for page in "$@"; do
    # The page field takes the keys at its number's half.
    at 627 72; sleep 0.5; at 627 72; sleep 0.3
    xdotool key ctrl+a; xdotool type --delay 50 "$page"; xdotool key Return
    sleep 3
    at 16 164  # the page grid
    sleep 6
    since="$(date +%T.%N | cut -c1-15)"
    at 359 72  # Back
    sleep 6
    waits="$(log | sed -n 's/^I[0-9]* \([0-9:.]*\) .*the event loop waited \([0-9]*\) ms.*/\1 \2/p' |
             awk -v t="$since" '$1 >= t { print $2 }' | sort -rn | head -8 | tr '\n' ' ')"
    echo "page $page (load $(cut -d' ' -f1 /proc/loadavg)): ${waits:-none over 50 ms}"
done
"$root/tools/xclose.py" Folvane >/dev/null || true
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
if [ -s "$profile/stderr" ]; then
    echo "stderr:"
    cat "$profile/stderr"
fi
