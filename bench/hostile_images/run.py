#!/usr/bin/python3
"""Opens each hostile image in the real program on an X display (run under xvfb-run) and
reports, per file: how the open ended and when (from the log), the peak resident memory, and
how long the program took to end after its window was asked to close, once after the open
ended and once while it was still opening.

usage: xvfb-run -a -s "-screen 0 1600x1000x24" bench/hostile_images/run.py PROGRAM FOLDER
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
XCLOSE = os.path.join(ROOT, "tools", "xclose.py")
OUTCOMES = [("first page painted", "opened"), ("too large or too complex to open", "refused"),
            ("File is not in PDF format", "unreadable"), ("Cannot open", "unreadable")]


def peak_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def log_text(home):
    text = ""
    for path in glob.glob(os.path.join(home, ".local/share/Doxenta/logs/Doxenta.2*")):
        with open(path, errors="replace") as f:
            text += f.read()
    return text


def close_and_wait(process, dialog, timeout=30.0):
    """Seconds from the close request to the end of the process; None when it did not end. An
    error dialog is answered first, as a user would."""
    asked = time.monotonic()
    if dialog:
        subprocess.run([XCLOSE, "--key", "Return"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run([XCLOSE, "Folvane"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        process.wait(timeout)
        return time.monotonic() - asked
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None


def run(program, image, close_after=None, limit=120.0):
    profile = tempfile.mkdtemp(prefix="hostile-")
    env = dict(os.environ, HOME=profile, XDG_CONFIG_HOME=f"{profile}/.config", XDG_DATA_HOME=f"{profile}/.local/share",
               XDG_CACHE_HOME=f"{profile}/.cache", XDG_RUNTIME_DIR=f"{profile}/run")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    started = time.monotonic()
    process = subprocess.Popen([program, image], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    outcome, at, peak = "none", None, 0
    while time.monotonic() - started < limit and process.poll() is None:
        peak = max(peak, peak_kib(process.pid))
        text = log_text(profile)
        if "Opening file path" in text:
            for needle, name in OUTCOMES:
                if needle in text:
                    outcome, at = name, time.monotonic() - started
                    break
        if close_after is not None and "Opening file path" in text and time.monotonic() - started >= close_after:
            break
        if at is not None and close_after is None:
            time.sleep(1.0)  # the page drawn, thumbnails too
            peak = max(peak, peak_kib(process.pid))
            break
        time.sleep(0.05)
    refused = any(needle in log_text(profile) for needle, name in OUTCOMES if name != "opened")
    closing = close_and_wait(process, refused) if process.poll() is None else None
    shutil.rmtree(profile, ignore_errors=True)
    return outcome, at, peak, closing


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, folder = sys.argv[1], sys.argv[2]
    print(f"load: {open('/proc/loadavg').read().split()[:3]}")
    print(f"{'file':<34} {'size':>10} {'outcome':<10} {'at':>7} {'peak RSS':>10} {'closed in':>9} {'closed mid-open':>15}")
    for name in sorted(os.listdir(folder)):
        image = os.path.join(folder, name)
        outcome, at, peak, closing = run(program, image)
        # Asked to close as soon as the open has begun: the window answers while the pages are read.
        _, _, _, early = run(program, image, close_after=0.0)
        fmt = lambda s: "-" if s is None else f"{s:.2f} s"
        print(f"{name:<34} {os.path.getsize(image):>10,} {outcome:<10} {fmt(at):>7} {peak / 1024:>7.0f} MB "
              f"{fmt(closing):>9} {fmt(early):>15}")
    print(f"load: {open('/proc/loadavg').read().split()[:3]}")


if __name__ == "__main__":
    main()
