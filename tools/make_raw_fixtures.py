#!/usr/bin/python3
"""Writes the raw and EBN fixtures of tests/fileformats with numpy.

Raw files: a 6-byte header (0xAB), then 4 x 3 values of each of the ten raw types, little-endian
(<type>_le.raw) and big-endian (<type>_be.raw). Values follow from the pixel position:
  unsigned  3 + x + 5 y       signed  -4 + x + 5 y       float  0.5 x - 1.25 y
  complex   (0.5 x - 1.25 y) + i (x y - 1)
EBN files: 4 x 3 unsigned 16-bit pixels 1000 + x + 5 y after the 14-byte header; ebn_14 has the
data offset 14 and exactly the bytes it needs, ebn_15 the offset 15 (one byte short).
Run from the repository's top: /usr/bin/python3 tools/make_raw_fixtures.py
"""
import os

import numpy as np

OUT = "tests/data/fileformats/raw"
W, H = 4, 3
y, x = np.mgrid[0:H, 0:W]
TYPES = [  # ImageDataType 1 to 10
    ("s8", np.int8), ("u8", np.uint8), ("s16", np.int16), ("u16", np.uint16),
    ("s32", np.int32), ("u32", np.uint32), ("f32", np.float32), ("f64", np.float64),
    ("c64", np.complex64), ("c128", np.complex128)]

os.makedirs(OUT, exist_ok=True)
for name, dtype in TYPES:
    kind = np.dtype(dtype).kind
    if kind == "u":
        values = 3 + x + 5 * y
    elif kind == "i":
        values = -4 + x + 5 * y
    elif kind == "f":
        values = 0.5 * x - 1.25 * y
    else:
        values = (0.5 * x - 1.25 * y) + 1j * (x * y - 1)
    for order, tag in (("<", "le"), (">", "be")):
        data = values.astype(np.dtype(dtype).newbyteorder(order))
        with open(os.path.join(OUT, f"{name}_{tag}.raw"), "wb") as f:
            f.write(b"\xab" * 6 + data.tobytes())


def ebn(offset):
    header = np.zeros(1, np.uint16).tobytes() + np.array([W, H, offset], "<u4").tobytes()
    pixels = (1000 + x + 5 * y).astype("<u2").tobytes()
    return header + pixels


with open(os.path.join(OUT, "ebn_14.ebn"), "wb") as f:
    f.write(ebn(14))
with open(os.path.join(OUT, "ebn_15.ebn"), "wb") as f:
    f.write(ebn(15))
