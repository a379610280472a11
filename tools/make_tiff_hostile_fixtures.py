#!/usr/bin/python3
"""Writes TIFF files whose directories claim far more image than their data hold, for the
reader's tests (tests/data/fileformats/tiff/) and its fuzz corpus (fuzz/corpus/tiff_read/).
They are packed with struct and zlib, since no well-behaved writer makes them.

  claims_huge_1bit.tif  a 1-bit deflate page of 16384 x 4096 pixels (64 M pixels, 8 MB of
                        samples) whose one strip holds 2 KB of deflate data (1 MB of zeros)
  shared_strip.tif      100 pages of 64 x 64 8-bit pixels that all name the same 4 KB strip

Run from the repository root: python3 tools/make_tiff_hostile_fixtures.py
"""
import os
import struct
import zlib

OUT = "tests/data/fileformats/tiff"
CORPUS = "fuzz/corpus/tiff_read"

SHORT, LONG = 3, 4


def ifd(entries, next_offset):
    """A little-endian directory of (tag, type, value) entries, sorted by tag."""
    out = struct.pack("<H", len(entries))
    for tag, kind, value in sorted(entries):
        if kind == SHORT:
            out += struct.pack("<HHIHH", tag, kind, 1, value, 0)
        else:
            out += struct.pack("<HHII", tag, kind, 1, value)
    return out + struct.pack("<I", next_offset)


def page_entries(width, height, bits, compression, strip_at, strip_bytes):
    return [(256, LONG, width), (257, LONG, height), (258, SHORT, bits), (259, SHORT, compression),
            (262, SHORT, 1), (273, LONG, strip_at), (277, SHORT, 1), (278, LONG, height),
            (279, LONG, strip_bytes)]


def claims_huge_1bit():
    # 1 MB of zeros deflated (about 1 KB), padded to 2 KB.
    data = zlib.compress(bytes(1 << 20), 9).ljust(2048, b"\0")
    strip_at = 8
    dir_at = strip_at + len(data)
    return (b"II*\0" + struct.pack("<I", dir_at) + data +
            ifd(page_entries(16384, 4096, 1, 8, strip_at, len(data)), 0))


def shared_strip(pages=100, side=64):
    strip = bytes((x + y) & 0xFF for y in range(side) for x in range(side))
    strip_at = 8
    first_dir = strip_at + len(strip)
    entry_bytes = 2 + 9 * 12 + 4
    out = b"II*\0" + struct.pack("<I", first_dir) + strip
    for k in range(pages):
        following = first_dir + (k + 1) * entry_bytes if k + 1 < pages else 0
        out += ifd(page_entries(side, side, 8, 1, strip_at, len(strip)), following)
    return out


def write(name, data):
    for folder in (OUT, CORPUS):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    write("claims_huge_1bit.tif", claims_huge_1bit())
    write("shared_strip.tif", shared_strip())
