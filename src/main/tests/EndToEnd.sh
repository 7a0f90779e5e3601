#!/usr/bin/env bash
# The program from end to end on an X display (run it under xvfb-run): open a document from
# the command line, hand a second one over from another folder, start once more without a
# file, then close the last window. With SHOTS_DIR set, the display is saved at each step.
#
# usage: EndToEnd.sh DOXENTA PDF_FIXTURE TOOLS_DIR
set -euo pipefail
doxenta="$1" fixture="$2" tools="$3"

sandbox="$(mktemp -d "${TMPDIR:-/tmp}/doxenta-e2e.XXXXXX")"
first=""
cleanup() {
    if [ -n "$first" ] && kill -0 "$first" 2>/dev/null; then kill -9 "$first" 2>/dev/null || true; fi
    rm -rf "$sandbox"
}
trap cleanup EXIT
mkdir -p "$sandbox"/{home,config,data,cache,runtime,tmp,work,other/inner,relative}
chmod 700 "$sandbox"/runtime
export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data" \
       XDG_CACHE_HOME="$sandbox/cache" XDG_RUNTIME_DIR="$sandbox/runtime" TMPDIR="$sandbox/tmp"
# Real windows on the X display, whatever the test environment says.
export QT_QPA_PLATFORM=xcb
unset QT_QUICK_BACKEND

shot() { if [ -n "${SHOTS_DIR:-}" ]; then "$tools/screenshot.sh" "$1" >/dev/null; fi; }
titles() { "$tools/xclose.py" --list 2>/dev/null || true; }
fail() { shot failure; echo "FAIL: $*" >&2; echo "windows: $(titles)" >&2; echo "--- program output" >&2; cat "$sandbox/first.log" >&2 || true; exit 1; }
# Whether a window's title is exactly $1.
has_exact_title() { titles | cut -d' ' -f2- | grep -qxF -- "$1"; }
# Waits up to $2 seconds until a window title contains $1.
wait_title() {
    for _ in $(seq 1 $(( $2 * 5 ))); do
        if titles | grep -qF -- "$1"; then return 0; fi
        sleep 0.2
    done
    return 1
}

"$fixture" "$sandbox/work/sample.pdf" 3
"$fixture" "$sandbox/relative/second.pdf" 2

cd "$sandbox/work"
"$doxenta" sample.pdf >"$sandbox/first.log" 2>&1 &
first=$!
wait_title "sample.pdf" 60 || fail "no window shows sample.pdf; windows: $(titles)"
sleep 2
shot 2-sample-opened

# The full-screen key presents the document, titled with its file name; the toolbar hides after
# its delay; the context menu turns the page; Esc returns to the main window at the page reached.
"$tools/xclose.py" --key F11
for _ in $(seq 1 50); do has_exact_title "sample.pdf" && break; sleep 0.2; done
has_exact_title "sample.pdf" || fail "F11 shows no presentation; windows: $(titles)"
sleep 1
shot 2a-presentation
sleep 4
shot 2b-presentation-toolbar-hidden
"$tools/xclose.py" --key Menu
sleep 1
shot 2c-presentation-menu
for key in Down Down Down Down Return; do "$tools/xclose.py" --key "$key"; done
sleep 1
shot 2d-presentation-page-turned
"$tools/xclose.py" --key Right
sleep 1
"$tools/xclose.py" --key Escape
for _ in $(seq 1 50); do has_exact_title "sample.pdf" || break; sleep 0.2; done
has_exact_title "sample.pdf" && fail "Esc leaves the presentation on screen"
sleep 2
shot 2e-presentation-left

# A second start from another folder hands its relative path over and ends with 0.
cd "$sandbox/other/inner"
set +e
timeout 40 "$doxenta" ../../relative/second.pdf >"$sandbox/second.log" 2>&1
second=$?
set -e
[ "$second" -eq 0 ] || fail "the second start ended with $second, not 0: $(cat "$sandbox/second.log")"
wait_title "second.pdf" 30 || fail "the first instance shows no second.pdf; windows: $(titles)"
sleep 2
shot 3-second-handed-over

# A start without a file raises the running window and ends with 0.
set +e
timeout 40 "$doxenta" >"$sandbox/third.log" 2>&1
third=$?
set -e
[ "$third" -eq 0 ] || fail "the start without a file ended with $third, not 0"
kill -0 "$first" 2>/dev/null || fail "the first instance is gone"
shot 4-raised

# Closing the last window ends the program with 0. With two documents open the window would
# first ask whether to close all tabs; the current tab goes first, by its key.
"$tools/xclose.py" --key ctrl+w
wait_title "sample.pdf" 10 || fail "closing the current tab left no window with sample.pdf"
sleep 2
window="$(titles | grep -F "sample.pdf" | head -1 | cut -d' ' -f2-)"
"$tools/xclose.py" "$window" || fail "no window to close"
for _ in $(seq 1 100); do
    kill -0 "$first" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$first" 2>/dev/null; then fail "the program still runs after its last window closed"; fi
set +e
wait "$first"
code=$?
set -e
first=""
[ "$code" -eq 0 ] || fail "the program ended with $code, not 0"
sleep 1
shot 5-closed

# No QML warning or error in any run.
logs=("$sandbox"/*.log)
mapfile -t glogs < <(find "$sandbox/data" -type f -name '*.[0-9]*' 2>/dev/null)
if grep -E "ReferenceError|TypeError|\.qml:[0-9]+" "${logs[@]}" "${glogs[@]}"; then
    fail "QML warnings in the logs"
fi
# Without a token the cloud client sends nothing, so it has nothing to fail.
if grep -E "^E[0-9]{8} .*(ZarvelCloud[A-Za-z]*|Multistatus|Md5Cache)\.cpp:[0-9]+\]" "${logs[@]}" "${glogs[@]}"; then
    fail "cloud client errors in the logs"
fi
echo "end to end: passed"
