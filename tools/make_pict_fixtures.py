#!/usr/bin/python3
"""Writes the PICT fixtures of tests/fileformats and tests/builder: small picture files built
byte by byte with struct from the published PICT opcode layouts (512-byte file header, size word,
frame, version opcode, opcodes; version 2 opcodes are words whose data starts on even offsets),
each with the pixels it must decode to, and a table of hostile pictures that must be refused.

  v2_packbits8.pct   8-bit PackBitsRect with a colour table listed out of order (values 2, 0, 3, 1)
  v2_direct32.pct    32-bit DirectBitsRect, packType 4 (R, G and B planes PackBits-packed per row)
  v1_bits1.pct       version 1, 1-bit BitsRect (rows unpacked; 1 black, 0 white)
  v2_vector.pct      rectangles, an oval, a line and text in a frame of (0, 0, 100, 200)

<name>.expected lists what the picture must show on white:
  frame top left bottom right
  pixel x y RRGGBB          the pixel's colour
  ink left top right bottom at least one pixel in the rectangle is not white (text)
  text k T                  the k-th text reads T (UTF-8)

hostile.txt lists name and a word of the reason each is refused with.

Run from the repository's top: /usr/bin/python3 tools/make_pict_fixtures.py
"""
import os
import struct

OUT = "tests/data/fileformats/pict"

WHITE = (0xFFFF, 0xFFFF, 0xFFFF)
RED = (0xFFFF, 0, 0)
GREEN = (0, 0xFFFF, 0)
BLUE = (0, 0, 0xFFFF)
BLACK = (0, 0, 0)


def rect(top, left, bottom, right):
    return struct.pack(">4h", top, left, bottom, right)


def point(v, h):
    return struct.pack(">2h", v, h)


def packbits(data):
    """PackBits: runs of 2 or more equal bytes as (257 - n, byte), the rest as literals."""
    out = bytearray()
    i = 0
    n = len(data)
    while i < n:
        run = 1
        while i + run < n and run < 128 and data[i + run] == data[i]:
            run += 1
        if run >= 2:
            out += bytes([257 - run, data[i]])
            i += run
            continue
        j = i
        while j < n and j - i < 128 and not (j + 1 < n and data[j + 1] == data[j]):
            j += 1
        if j == i:
            j = i + 1
        out += bytes([j - i - 1]) + bytes(data[i:j])
        i = j
    return bytes(out)


def picture_v2(frame, ops):
    """ops: list of (opcode, data bytes)."""
    body = bytearray(struct.pack(">H", 0) + rect(*frame) + b"\x00\x11\x02\xff")
    header = struct.pack(">hhii", -2, 0, 72 << 16, 72 << 16) + rect(*frame) + struct.pack(">I", 0)
    for opcode, data in [(0x0C00, header)] + ops + [(0x00FF, b"")]:
        if len(body) % 2:
            body += b"\x00"
        body += struct.pack(">H", opcode) + data
    body[0:2] = struct.pack(">H", len(body) & 0xFFFF)
    return bytes(512) + bytes(body)


def picture_v1(frame, ops):
    body = bytearray(struct.pack(">H", 0) + rect(*frame) + b"\x11\x01")
    for opcode, data in ops + [(0xFF, b"")]:
        body += bytes([opcode]) + data
    body[0:2] = struct.pack(">H", len(body) & 0xFFFF)
    return bytes(512) + bytes(body)


def pixmap_fields(row_bytes, bounds, pack_type, pixel_type, pixel_size, cmp_count, cmp_size):
    return (struct.pack(">H", row_bytes | 0x8000) + rect(*bounds) +
            struct.pack(">HHIIIHHHHIII", 0, pack_type, 0, 72 << 16, 72 << 16, pixel_type, pixel_size,
                        cmp_count, cmp_size, 0, 0, 0))


def rgb(c):
    return "%02X%02X%02X" % (c[0] >> 8, c[1] >> 8, c[2] >> 8)


def write(name, data, expected=None):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
    if expected is not None:
        with open(os.path.join(OUT, name.replace(".pct", ".expected")), "w", encoding="utf-8") as f:
            f.write("# written by tools/make_pict_fixtures.py\n")
            f.write("\n".join(expected) + "\n")


# ---- 8-bit PackBitsRect with a colour table ----------------------------------------------------
W8, H8 = 12, 4
TABLE = [(2, GREEN), (0, WHITE), (3, BLUE), (1, RED)]  # (value, colour), not in value order
COLOURS = dict(TABLE)


def index8(x, y):
    return y % 4 if x < 6 else (x + y) % 4  # a run of six, then literals


def packbits8_ops(row_bytes=W8, bounds=(0, 0, H8, W8), rows=None):
    table = struct.pack(">IHH", 0, 0, len(TABLE) - 1)
    for value, c in TABLE:
        table += struct.pack(">4H", value, *c)
    data = pixmap_fields(row_bytes, bounds, 0, 0, 8, 1, 8) + table
    data += rect(0, 0, H8, W8) + rect(0, 0, H8, W8) + struct.pack(">H", 0)
    if rows is None:
        rows = []
        for y in range(H8):
            packed = packbits(bytes(index8(x, y) for x in range(W8)))
            rows.append(bytes([len(packed)]) + packed)
    return [(0x0098, data + b"".join(rows))]


expected = ["frame 0 0 %d %d" % (H8, W8)]
expected += ["pixel %d %d %s" % (x, y, rgb(COLOURS[index8(x, y)])) for y in range(H8) for x in range(W8)]
packbits8 = picture_v2((0, 0, H8, W8), packbits8_ops())
write("v2_packbits8.pct", packbits8, expected)

# ---- 32-bit DirectBitsRect, packType 4 ---------------------------------------------------------
W32, H32 = 10, 3


def colour32(x, y):
    return (25 * x, 100 * y, 255 - 25 * x)


data = struct.pack(">I", 0xFF) + pixmap_fields(4 * W32, (0, 0, H32, W32), 4, 16, 32, 3, 8)
data += rect(0, 0, H32, W32) + rect(0, 0, H32, W32) + struct.pack(">H", 0)
for y in range(H32):
    planes = bytes(colour32(x, y)[0] for x in range(W32)) + bytes(colour32(x, y)[1] for x in range(W32)) + \
        bytes(colour32(x, y)[2] for x in range(W32))
    packed = packbits(planes)
    data += bytes([len(packed)]) + packed
expected = ["frame 0 0 %d %d" % (H32, W32)]
expected += ["pixel %d %d %02X%02X%02X" % ((x, y) + colour32(x, y)) for y in range(H32) for x in range(W32)]
write("v2_direct32.pct", picture_v2((0, 0, H32, W32), [(0x009A, data)]), expected)

# ---- version 1, 1-bit BitsRect -------------------------------------------------------------------
W1, H1 = 16, 5


def bit1(x, y):
    return 1 if (7 * x + 3 * y) % 5 < 2 else 0


rows = b""
for y in range(H1):
    value = 0
    for x in range(W1):
        value = (value << 1) | bit1(x, y)
    rows += struct.pack(">H", value)
data = struct.pack(">H", 2) + rect(0, 0, H1, W1) + rect(0, 0, H1, W1) + rect(0, 0, H1, W1) + struct.pack(">H", 0) + rows
expected = ["frame 0 0 %d %d" % (H1, W1)]
expected += ["pixel %d %d %s" % (x, y, "000000" if bit1(x, y) else "FFFFFF") for y in range(H1) for x in range(W1)]
write("v1_bits1.pct", picture_v1((0, 0, H1, W1), [(0x90, data)]), expected)

# ---- Vector picture ------------------------------------------------------------------------------
ops = [
    (0x001A, struct.pack(">3H", *RED)), (0x0031, rect(10, 10, 40, 60)),
    (0x001A, struct.pack(">3H", *BLUE)), (0x0051, rect(50, 100, 90, 180)),
    (0x001A, struct.pack(">3H", *BLACK)),
    (0x0020, point(5, 0) + point(5, 150)),
    (0x0030, rect(60, 20, 95, 80)),
    (0x000D, struct.pack(">H", 14)),
    (0x0028, point(30, 100) + bytes([3]) + b"Hi\x81"),  # 0x81: the Angstrom sign of the old 8-bit set
]
expected = [
    "frame 0 0 100 200",
    "pixel 25 25 FF0000", "pixel 10 10 FF0000", "pixel 59 39 FF0000", "pixel 9 9 FFFFFF", "pixel 60 40 FFFFFF",
    "pixel 140 70 0000FF", "pixel 101 51 FFFFFF", "pixel 178 88 FFFFFF",
    "pixel 75 5 000000", "pixel 0 5 000000", "pixel 75 6 FFFFFF", "pixel 160 5 FFFFFF",
    "pixel 20 77 000000", "pixel 79 77 000000", "pixel 50 60 000000", "pixel 50 94 000000", "pixel 50 77 FFFFFF",
    "ink 100 14 140 34", "text 0 Hi\u00c5",
]
write("v2_vector.pct", picture_v2((0, 0, 100, 200), ops), expected)

# ---- Hostile pictures ------------------------------------------------------------------------------
hostile = []


def refuse(name, data, reason):
    write(name, data)
    hostile.append("%s %s" % (name, reason))


refuse("hostile_short.pct", packbits8[:512 + 150], "ends")
refuse("hostile_rowbytes.pct", picture_v2((0, 0, H8, W8), packbits8_ops(row_bytes=4)), "row")
overrun = [bytes([2, 0x81, 1]) for _ in range(H8)]  # 128 repeats in a 12-byte row
refuse("hostile_overrun.pct", picture_v2((0, 0, H8, W8), packbits8_ops(rows=overrun)), "overruns")
refuse("hostile_bounds40000.pct", picture_v2((0, 0, H8, W8), packbits8_ops(bounds=(0, -20000, H8, 20000))), "bounds")
refuse("hostile_opcode8200.pct", picture_v2((0, 0, H8, W8), [(0x8200, struct.pack(">I", 4) + bytes(4))]), "0x8200")
refuse("hostile_region_size.pct", picture_v2((0, 0, H8, W8), [(0x0001, struct.pack(">H", 200) + rect(0, 0, H8, W8))]),
       "region")
open_line = struct.pack(">H", 18) + rect(0, 0, H8, W8) + struct.pack(">4h", 0, 2, 6, 0x7FFF)  # no closing line
refuse("hostile_region_open.pct", picture_v2((0, 0, H8, W8), [(0x0001, open_line)]), "region")
# A few bytes that would paint the 8192 x 8192 frame twenty times over.
refuse("hostile_overdraw.pct", picture_v1((0, 0, 8192, 8192), [(0x31, rect(0, 0, 8192, 8192))] + [(0x39, b"")] * 20),
       "cover")
with open(os.path.join(OUT, "hostile.txt"), "w") as f:
    f.write("# written by tools/make_pict_fixtures.py: file, a word of the reason it is refused\n")
    f.write("\n".join(hostile) + "\n")
