#!/usr/bin/env bash
# Hostile documents in the real program: opens a copy of FILE on the X display of $DISPLAY
# (Xvfb 1600x1000, no window manager: under one the window found by its name may be the frame,
# and the clicks miss) with a fresh private profile, and
#   open    waits 20 s after the first page was painted (or a refusal was logged);
#   rotate  clicks Manage pages -> Rotate Right once the page is shown, and again 0.2 s later,
#           while the page is drawn again after the first turn, and waits 20 s;
#   save    clicks Manage pages -> Rotate Right once the page is shown, then Ctrl+S and Return
#           (OK to the overwrite question), and waits until the save ended (at most 120 s).
# It prints how the open and the save ended (from the log), whether the program is still
# running, its peak resident memory (VmRSS read every 0.5 s, and VmHWM), the event loop's
# longest waits over 50 ms after the step (GLOG_vmodule=EventLoopWatch=1, 10 ms ticks) and its
# 5-second summaries, qpdf --check of the saved copy, and what the program wrote on stderr.
# Screenshots go to $SHOTS_DIR when it is set. The controls are found at their places in the
# window's default size (1280x690).
#
#   DISPLAY=:N bench/hostile_content/drive.sh [--program PATH] open|rotate|save FILE
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/bench/common/drive-program.sh"
require_arguments "DISPLAY=:N bench/hostile_content/drive.sh [--program PATH] open|rotate|save FILE" 2 2 "$@"
step="$1"
make_private_profile
file="$profile/$(basename "$2")"
cp "$2" "$file"

log() { cat "$profile"/data/Doxenta/logs/Doxenta.2* 2>/dev/null || true; }
now() { date +%T.%N | cut -c1-15; }
shot() { if [ -n "${SHOTS_DIR:-}" ]; then import -window root "$SHOTS_DIR/$(basename "$file" .pdf)-$step-$1.png"; fi; }
waits_since() {
    log | sed -n 's/^I[0-9]* \([0-9:.]*\) .*the event loop waited \([0-9]*\) ms.*/\1 \2/p' |
        awk -v t="$1" '$1 >= t { print $2 }' | sort -rn | head -8 | tr '\n' ' '
}
summaries_since() {
    log | sed -n 's/^I[0-9]* \([0-9:.]*\) .*longest wait \([0-9]*\) ms over.*/\1 \2/p' |
        awk -v t="$1" '$1 >= t { print $2 }' | tr '\n' ' '
}
until_logged() {  # PATTERN TENTHS: true once the log matches
    for _ in $(seq "$2"); do log | grep -Eq "$1" && return 0; kill -0 "$pid" 2>/dev/null || return 1; sleep 0.1; done
    return 1
}
alive() { kill -0 "$pid" 2>/dev/null && echo alive || echo "ended"; }
status_kib() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$pid/status" 2>/dev/null || true; }

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
GLOG_vmodule=EventLoopWatch=1 "$program" "$file" >/dev/null 2>"$profile/stderr" &
pid=$!
( while kill -0 "$pid" 2>/dev/null; do
      rss="$(status_kib VmRSS)"; [ -n "$rss" ] && echo "$rss"; sleep 0.5
  done ) >"$profile/rss" &
sampler=$!

opened="first page painted|too large or too complex|is not in PDF format|Cannot open"
started="$(now)"
case "$step" in
open)
    until_logged "$opened" 1200 || true
    sleep 20
    shot opened
    echo "open: $(log | grep -Eo "$opened" | head -1 || true)"
    ;;
rotate | save)
    until_logged "$opened" 1200 || true
    sleep 3
    eval "$(xdotool search --name Folvane getwindowgeometry --shell | head -6)"
    at() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; }
    since="$(now)"
    rotate() {
        at 210 10  # Manage pages
        sleep 0.5
        at 227 136  # Rotate Right
    }
    rotate
    if [ "$step" = rotate ]; then
        # The second turn comes while the page is drawn again after the first.
        sleep 0.2
        rotate
    fi
    if [ "$step" = save ]; then
        sleep 3
        since="$(now)"
        xdotool key ctrl+s
        sleep 1.5
        xdotool key Return
        shot saving
        for _ in $(seq 240); do
            log | grep -q "saving ended" && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.5
        done
        sleep 2
    else
        sleep 20
    fi
    shot after
    echo "open: $(log | grep -Eo "$opened" | head -1 || true)"
    echo "the step's log, from the start at $started:"
    log | grep -E "document opened|too complex to be drawn|rotate pages requested|first page painted|saving (started|ended)" |
        sed -n 's/^[IWE][0-9]* \([0-9:.]*\) .*\] \(.*\)/  \1 \2/p' | cut -c1-150
    echo "waits over 50 ms after the $step: $(waits_since "$since")"
    echo "5 s summaries (longest waits, ms) from then: $(summaries_since "$since")"
    ;;
*)
    echo "unknown step $step" >&2
    exit 2
    ;;
esac
echo "program: $(alive); peak RSS $(sort -n "$profile/rss" | tail -1) kB (VmHWM $(status_kib VmHWM) kB)"
if [ "$step" = save ]; then
    echo "save: $(log | grep -E "saving ended|could not be saved|cannot be written|was not saved" | tail -2 | sed 's/^.*\] //' | tr '\n' ' ')"
    echo "qpdf --check: $(qpdf --check "$file" 2>&1 | tail -1)"
    echo "rotated pages in the file: $(qpdf --qdf --object-streams=disable "$file" - 2>/dev/null | grep -ac '/Rotate 90' || true)"
fi
"$root/tools/xclose.py" Folvane >/dev/null || true
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
wait "$sampler" 2>/dev/null || true
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -s "$profile/stderr" ]; then
    echo "stderr:"
    head -20 "$profile/stderr"
fi
