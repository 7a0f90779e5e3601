#!/usr/bin/env python3
"""How soon a window answers a click with a new picture, seen from outside the program.

Presses the first mouse button at X,Y of the root window of $DISPLAY, waits for what the press
draws to settle, then releases it and grabs a band of the screen (rows TOP to TOP+HEIGHT, the
root's width) over and over until it stays still for SETTLE ms. Prints the time from the release
to the first change, the longest time between two changes while the picture moved, and the time
of the last change, in ms.

    DISPLAY=:N repaint_probe.py X Y TOP HEIGHT [SETTLE]
"""
import ctypes
import ctypes.util
import sys
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as the picture's bytes.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                             ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_int]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2


def main():
    if len(sys.argv) not in (5, 6):
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        sys.exit(2)
    x, y, top, height = (int(a) for a in sys.argv[1:5])
    settle_ms = int(sys.argv[5]) if len(sys.argv) == 6 else 1000
    display = x11.XOpenDisplay(None)
    if not display:
        print("cannot open the display", file=sys.stderr)
        sys.exit(1)
    root = x11.XDefaultRootWindow(display)
    width = x11.XDisplayWidth(display, 0)

    def grab():
        image = x11.XGetImage(display, root, 0, top, width, height, ALL_PLANES, Z_PIXMAP)
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * height)
        x11.XFree(image.contents.data)
        x11.XFree(image)
        return data

    x11.XWarpPointer(display, 0, root, 0, 0, 0, 0, x, y)
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    x11.XSync(display, 0)
    time.sleep(0.5)
    before = grab()
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XSync(display, 0)
    released = time.monotonic()
    changes = []
    last_picture = before
    last_change = released
    while time.monotonic() - last_change < settle_ms / 1000 and time.monotonic() - released < 600:
        picture = grab()
        now = time.monotonic()
        if picture != last_picture:
            changes.append(now)
            last_picture = picture
            last_change = now
    if not changes:
        print("no change in %d ms" % settle_ms)
        return
    times = [released] + changes
    gaps = [b - a for a, b in zip(times, times[1:])]
    print("first change %.0f ms, longest gap %.0f ms, last change %.0f ms, %d changes"
          % ((changes[0] - released) * 1000, max(gaps) * 1000, (changes[-1] - released) * 1000, len(changes)))


if __name__ == "__main__":
    main()
