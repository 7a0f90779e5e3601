#!/usr/bin/python3
"""Drives the running program on the X display as a user would, for run.py: clicks, typing,
and the window manager's ping, which the program answers from its event loop (so the answer's
delay is how long its window was frozen).

usage: drive.py click X Y | type TEXT | key KEYSYM | freeze SECONDS TITLE
"""
import sys
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

SHIFTED = {"_": "underscore", ":": "colon", "\"": "quotedbl"}
NAMES = {"/": "slash", ".": "period", "-": "minus", " ": "space"}


def key(dpy, keysym, shift=False):
    code = dpy.keysym_to_keycode(XK.string_to_keysym(keysym))
    shift_code = dpy.keysym_to_keycode(XK.string_to_keysym("Shift_L"))
    if shift:
        xtest.fake_input(dpy, X.KeyPress, shift_code)
    xtest.fake_input(dpy, X.KeyPress, code)
    xtest.fake_input(dpy, X.KeyRelease, code)
    if shift:
        xtest.fake_input(dpy, X.KeyRelease, shift_code)
    dpy.sync()


def window_titled(dpy, title):
    pending = list(dpy.screen().root.query_tree().children)
    while pending:
        window = pending.pop(0)
        try:
            name = window.get_full_property(dpy.intern_atom("_NET_WM_NAME"), X.AnyPropertyType)
            if name and title in name.value.decode("utf-8", "replace"):
                return window
            pending.extend(window.query_tree().children)
        except Exception:
            continue
    return None


def freeze(dpy, seconds, title):
    """Pings the window every 50 ms for `seconds`; prints the longest wait for an answer."""
    root = dpy.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    window = window_titled(dpy, title)
    if window is None:
        print("no window")
        return
    protocols, ping = dpy.intern_atom("WM_PROTOCOLS"), dpy.intern_atom("_NET_WM_PING")
    longest, end, stamp = 0.0, time.monotonic() + seconds, 1
    while time.monotonic() < end:
        sent = time.monotonic()
        event = protocol.event.ClientMessage(window=window, client_type=protocols, data=(32, [ping, stamp, window.id, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        dpy.flush()
        answered = False
        while not answered and time.monotonic() - sent < 60:
            if dpy.pending_events():
                e = dpy.next_event()
                answered = e.type == X.ClientMessage and e.data[1][1] == stamp
            else:
                time.sleep(0.002)
        longest = max(longest, time.monotonic() - sent)
        stamp += 1
        time.sleep(0.05)
    print(f"{longest:.2f}")


def main(argv):
    dpy = display.Display()
    if argv[1] == "click":
        xtest.fake_input(dpy, X.MotionNotify, x=int(argv[2]), y=int(argv[3]))
        dpy.sync()
        time.sleep(0.1)
        xtest.fake_input(dpy, X.ButtonPress, 1)
        xtest.fake_input(dpy, X.ButtonRelease, 1)
        dpy.sync()
    elif argv[1] == "type":
        for ch in argv[2]:
            if ch in SHIFTED:
                key(dpy, SHIFTED[ch], True)
            else:
                key(dpy, NAMES.get(ch, ch), ch.isupper())
    elif argv[1] == "key":
        key(dpy, argv[2])
    elif argv[1] == "freeze":
        freeze(dpy, float(argv[2]), argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
