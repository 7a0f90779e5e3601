#!/usr/bin/python3
"""Writes the hostile image files into FOLDER: a few kilobytes to megabytes each, declaring
gigapixels. Only Python's standard library.

usage: make_files.py FOLDER
"""
import os
import struct
import subprocess
import sys
import zlib


def tiff(path, frames, width, height, shared):
    """Little-endian grey TIFF of `frames` frames, each one deflated strip of zeros; with
    `shared` every frame points at the same strip."""
    strip = zlib.compress(bytes(width * height), 9)
    entries = 9
    ifd_size = 2 + entries * 12 + 4
    out = bytearray(b"II*\0" + struct.pack("<I", 8))
    strip_at = 8 + frames * ifd_size if shared else None
    for f in range(frames):
        at = len(out)
        data_at = strip_at if shared else at + ifd_size
        next_at = 0 if f + 1 == frames else (at + ifd_size if shared else data_at + len(strip))
        fields = [(256, 4, width), (257, 4, height), (258, 3, 8), (259, 3, 8), (262, 3, 1),
                  (273, 4, data_at), (277, 3, 1), (278, 4, height), (279, 4, len(strip))]
        out += struct.pack("<H", entries)
        for tag, kind, value in fields:
            out += struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
        out += struct.pack("<I", next_at)
        if not shared:
            out += strip
    if shared:
        out += strip
    with open(path, "wb") as f:
        f.write(out)


def png(path, width, height, alpha):
    """An 8-bit RGB or RGBA PNG of zeros, deflated a row at a time: an honest header over
    a decompression bomb."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = bytes(1 + width * (4 if alpha else 3))
    packer = zlib.compressobj(9)
    data = bytearray()
    for _ in range(height):
        data += packer.compress(row)
    data += packer.flush()
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", bytes(data)) + chunk(b"IEND", b""))


def truncated_jpeg(path):
    whole = path + ".whole"
    subprocess.run(["/usr/bin/convert", "-size", "3000x2000", "plasma:", "-quality", "90", "jpg:" + whole], check=True)
    with open(whole, "rb") as f:
        data = f.read()
    os.remove(whole)
    with open(path, "wb") as f:
        f.write(data[: len(data) // 2])


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    tiff(os.path.join(folder, "shared-strip-5000x2000x2000.tif"), 5000, 2000, 2000, True)
    tiff(os.path.join(folder, "pages-300x8000x8000.tif"), 300, 8000, 8000, False)
    tiff(os.path.join(folder, "pages-20000x100x100.tif"), 20000, 100, 100, False)
    png(os.path.join(folder, "vast-18000x18000.png"), 18000, 18000, False)
    png(os.path.join(folder, "bomb-rgb-12000x12000.png"), 12000, 12000, False)
    png(os.path.join(folder, "bomb-rgba-9000x9000.png"), 9000, 9000, True)
    png(os.path.join(folder, "bomb-rgba-12000x12000.png"), 12000, 12000, True)
    truncated_jpeg(os.path.join(folder, "truncated.jpg"))
    for name in sorted(os.listdir(folder)):
        print(f"{os.path.getsize(os.path.join(folder, name)):>12,}  {name}")


if __name__ == "__main__":
    main()
