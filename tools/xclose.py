#!/usr/bin/python3
"""Asks top-level windows whose title contains TITLE to close, as their close button would:
a WM_DELETE_WINDOW client message. Works without a window manager (Xvfb).

usage: xclose.py TITLE         close the matching windows; exit 1 when none matched
       xclose.py --list        print the titles of the top-level windows
       xclose.py --key KEYS    press keys such as "ctrl+w" in the window that has the focus
"""
import sys

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest


def title_of(dpy, window):
    for name in ("_NET_WM_NAME", "WM_NAME"):
        atom = dpy.intern_atom(name)
        prop = window.get_full_property(atom, X.AnyPropertyType)
        if prop and prop.value:
            value = prop.value
            return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
    return None


def top_level_windows(dpy):
    """Windows that carry a title, searched below the root in tree order."""
    found = []
    pending = list(dpy.screen().root.query_tree().children)
    while pending:
        window = pending.pop(0)
        try:
            title = title_of(dpy, window)
            if title is not None:
                found.append((window, title))
            else:
                pending.extend(window.query_tree().children)
        except Exception:  # the window went away meanwhile
            continue
    return found


def press(dpy, keys):
    """Presses the keys of "mod+mod+key" together, as a user would, through XTEST."""
    names = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}
    codes = []
    for part in keys.split("+"):
        keysym = XK.string_to_keysym(names.get(part.lower(), part))
        if not keysym:
            raise SystemExit(f"unknown key: {part}")
        codes.append(dpy.keysym_to_keycode(keysym))
    for code in codes:
        xtest.fake_input(dpy, X.KeyPress, code)
    for code in reversed(codes):
        xtest.fake_input(dpy, X.KeyRelease, code)
    dpy.sync()


def main(argv):
    if len(argv) == 3 and argv[1] == "--key":
        dpy = display.Display()
        press(dpy, argv[2])
        dpy.close()
        return 0
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    dpy = display.Display()
    windows = top_level_windows(dpy)
    if argv[1] == "--list":
        for window, title in windows:
            print(f"{window.id:#x} {title}")
        return 0
    protocols = dpy.intern_atom("WM_PROTOCOLS")
    delete = dpy.intern_atom("WM_DELETE_WINDOW")
    closed = 0
    for window, title in windows:
        if argv[1] not in title:
            continue
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        closed += 1
    # A round trip, not a flush: the X server drops the unread requests of a client that has
    # hung up, so closing right after a flush often loses the message.
    dpy.sync()
    dpy.close()
    return 0 if closed else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
