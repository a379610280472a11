#!/usr/bin/python3
"""Writes the PNG pictures of the builder's system-clipboard tests, chunk by chunk from the
published PNG layout (signature, IHDR, IDAT deflated with zlib, IEND, each with its CRC-32), as
another program would put them on the clipboard.

  picture.png      23 x 17, 8-bit RGBA: pixel (x, y) = (11 x mod 256, 15 y mod 256, 200), opaque,
                   except the last row, fully transparent, and pixel (0, 0), alpha 128. Laid over
                   white: (0, 0) → (127, 127, 227) (c·a/255 + 255·(255 − a)/255, rounded), the last
                   row white.
  huge_header.png  an IHDR of 100000 x 100000 RGBA with the first rows only behind it: refused
                   by its declared size before anything is decoded.
  broken.png       the signature and an IHDR of 4 x 4 whose IDAT is not deflate data.

Run from the repository's top with the system Python: /usr/bin/python3 tools/make_clipboard_png_fixtures.py
"""
import os
import struct
import zlib

OUT = "tests/data/builder/clipboard"
os.makedirs(OUT, exist_ok=True)

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def ihdr(width, height):
    # bit depth 8, colour type 6 (RGBA), deflate, filter method 0, no interlace
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


W, H = 23, 17
rows = bytearray()
for y in range(H):
    rows.append(0)  # filter type None
    for x in range(W):
        alpha = 0 if y == H - 1 else 128 if (x, y) == (0, 0) else 255
        rows += bytes(((11 * x) % 256, (15 * y) % 256, 200, alpha))
write("picture.png", SIGNATURE + ihdr(W, H) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))
write("huge_header.png", SIGNATURE + ihdr(100000, 100000) + chunk(b"IDAT", zlib.compress(bytes(4 * 100001), 9))
      + chunk(b"IEND", b""))
write("broken.png", SIGNATURE + ihdr(4, 4) + chunk(b"IDAT", b"this is not deflate data") + chunk(b"IEND", b""))
