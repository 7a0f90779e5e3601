#!/usr/bin/env bash
# Runs every GoogleTest program of build/ once, all its cases in one process (no filter), with
# the environment ctest gives it, and lists the programs that fail. Not part of CI: ctest runs
# some programs one case per process, and this finds the cases that only pass that way.
#   tools/run-whole.sh [-j JOBS] [REGEX]    REGEX picks programs by name
# The output of a failed program is kept in build/run-whole/NAME.log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
jobs=1
case "${1:-}" in
    -j) jobs="$2"; shift 2 ;;
    -j*) jobs="${1#-j}"; shift ;;
esac
filter="${1:-.}"

if [ ! -f "$build/CTestTestfile.cmake" ]; then
    echo "$0: no build in $build; run tools/setup.sh first" >&2
    exit 2
fi
source "$root/tools/test-env.sh"
logs="$build/run-whole"
rm -rf "$logs"
mkdir -p "$logs"

ctest --test-dir "$build" --show-only=json-v1 > "$logs/tests.json"
python3 - "$logs" "$filter" "$jobs" <<'EOF'
import concurrent.futures, json, os, re, subprocess, sys, time

logs, pattern, jobs = sys.argv[1], re.compile(sys.argv[2]), int(sys.argv[3])
tests = json.load(open(os.path.join(logs, "tests.json")))["tests"]

def prop(test, name):
    for p in test.get("properties", []):
        if p["name"] == name:
            return p["value"]
    return None

def environment(test):
    env = dict(os.environ)
    for item in prop(test, "ENVIRONMENT") or []:
        key, _, value = item.partition("=")
        env[key] = value
    for item in prop(test, "ENVIRONMENT_MODIFICATION") or []:
        key, _, rest = item.partition("=")
        op, _, value = rest.partition(":")
        if op == "set":
            env[key] = value
        elif op == "unset":
            env.pop(key, None)
    return env

def run(command, env, cwd, timeout):
    started = time.monotonic()
    try:
        done = subprocess.run(command, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=timeout)
        return done.returncode, done.stdout, time.monotonic() - started
    except subprocess.TimeoutExpired as e:
        return "timeout", e.stdout or b"", time.monotonic() - started

# GoogleTest programs: the executables of the cases gtest_discover_tests registered.
programs = {}
setups, cleanups = [], []
for test in tests:
    command = test.get("command") or []
    if prop(test, "FIXTURES_SETUP"):
        setups.append(test)
        continue
    if prop(test, "FIXTURES_CLEANUP"):
        cleanups.append(test)
        continue
    # A case found by discovery names itself exactly; added runs with patterns are left out.
    if len(command) < 2 or not command[1].startswith("--gtest_filter=") or re.search(r"[*:?]", command[1]):
        continue
    name = os.path.basename(command[0])
    if name in programs or not pattern.search(name):
        continue
    programs[name] = test

for test in setups:
    code, out, _ = run(test["command"], environment(test), prop(test, "WORKING_DIRECTORY"), 600)
    if code != 0:
        print(f"fixture {test['name']} failed ({code}); its programs may fail too")

def whole(item):
    name, test = item
    cases = sum(1 for t in tests if (t.get("command") or [""])[0] == test["command"][0])
    # Every case's time-out in one budget, and at least ten minutes.
    timeout = max(600, cases * 30)
    code, out, seconds = run([test["command"][0]], environment(test), prop(test, "WORKING_DIRECTORY"), timeout)
    return name, cases, code, out, seconds

failed = []
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for name, cases, code, out, seconds in pool.map(whole, sorted(programs.items())):
        status = "ok" if code == 0 else f"FAILED ({code})"
        print(f"{name:45} {cases:4} cases {seconds:7.1f} s  {status}", flush=True)
        if code != 0:
            failed.append(name)
            with open(os.path.join(logs, name + ".log"), "wb") as log:
                log.write(out)
            for line in out.decode(errors="replace").splitlines():
                if line.startswith("[  FAILED  ]") and "listed below" not in line and " tests, " not in line:
                    print("    " + line)

for test in cleanups:
    run(test["command"], environment(test), prop(test, "WORKING_DIRECTORY"), 600)

print(f"{len(programs) - len(failed)} passed, {len(failed)} failed")
if failed:
    print("failing when run whole: " + " ".join(failed))
    sys.exit(1)
EOF
