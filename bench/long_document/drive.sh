#!/usr/bin/env bash
# The window of the real program on a long document: opens FILE (make_pdf.py makes one) on the
# X display of $DISPLAY (Xvfb 1600x1000, with a window manager or without), clicks on the page,
# searches for "needle" (Ctrl+F, the word, Enter), closes the tab (Ctrl+W), and prints for each
# step the longest waits of the event loop that the program logs with
# GLOG_vmodule=EventLoopWatch=1 (its 10 ms ticks included). Screenshots of each step go to
# $SHOTS_DIR when it is set. A fresh private profile each run.
#
#   DISPLAY=:N bench/long_document/drive.sh [--program PATH] FILE
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/bench/common/drive-program.sh"
require_arguments "DISPLAY=:N bench/long_document/drive.sh [--program PATH] FILE" 1 1 "$@"
make_private_profile

log() { cat "$profile"/data/Doxenta/logs/Doxenta.2* 2>/dev/null || true; }
marks=()
mark() { marks+=("$(date +%T.%N | cut -c1-15) $1"); }
shot() { if [ -n "${SHOTS_DIR:-}" ]; then import -window root "$SHOTS_DIR/long-document-$1.png"; fi; }

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
GLOG_vmodule=EventLoopWatch=1 "$program" "$1" >/dev/null 2>"$profile/stderr" &
pid=$!
for _ in $(seq 1200); do log | grep -q "first page painted" && break; sleep 0.1; done
mark opened
sleep 5
shot 1-open
eval "$(xdotool search --name Folvane getwindowgeometry --shell | head -6)"
mark click
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
sleep 15
shot 2-clicked
mark search
xdotool key ctrl+f
sleep 1.5
xdotool type --delay 50 needle
xdotool key Return
sleep 60
shot 3-searched
mark close
xdotool key ctrl+w
sleep 20
shot 4-closed
mark end
"$root/tools/xclose.py" Folvane >/dev/null || true
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
# Each step's waits over 50 ms, longest first; "open" is from the start to the first page.
log | sed -n 's/^I[0-9]* \([0-9:.]*\) .*the event loop waited \([0-9]*\) ms.*/\1 \2/p' |
    awk -v list="$(printf '%s\n' "${marks[@]}")" '
        BEGIN { n = split(list, m, "\n"); for (i = 1; i <= n; ++i) { split(m[i], f, " "); at[i] = f[1]; name[i] = f[2] } }
        { step = "open"; for (i = 1; i <= n; ++i) if ($1 >= at[i]) step = name[i]; waits[step] = waits[step] " " $2 }
        END { print "open:" waits["open"]; for (i = 1; i < n; ++i) print name[i] ":" waits[name[i]] }' |
    while read -r step values; do
        if [ -z "$values" ]; then
            echo "$step none over 50 ms"
        else
            echo "$step $(echo "$values" | tr ' ' '\n' | sort -rn | head -8 | tr '\n' ' ')ms"
        fi
    done
if [ -s "$profile/stderr" ]; then
    echo "stderr:"
    cat "$profile/stderr"
fi
