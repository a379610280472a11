#!/usr/bin/python3
"""Writes the raw exports that the script test expects of exportimage, with numpy.

The image is 4 x 3, value v = 10.25 (x + 4 y) - 20 at column x, row y (-20 to 92.75); complex
types hold v + i (-v / 2). Each of the ten data types (1 int8 ... 10 complex128) is written in
little-endian order (<type>_le.bin) and byte-swapped (<type>_be.bin). Integer types take v
clamped to the type's range and truncated toward zero.
Run from the repository's top: /usr/bin/python3 tools/make_script_file_cases.py
"""
import os

import numpy as np

OUT = "tests/data/script/export"
y, x = np.mgrid[0:3, 0:4]
v = 10.25 * (x + 4 * y) - 20
TYPES = [np.int8, np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.float32, np.float64,
         np.complex64, np.complex128]

os.makedirs(OUT, exist_ok=True)
for code, dtype in enumerate(TYPES, start=1):
    kind = np.dtype(dtype).kind
    if kind in "iu":
        info = np.iinfo(dtype)
        values = np.trunc(np.clip(v, info.min, info.max))
    elif kind == "f":
        values = v
    else:
        values = v + 1j * (-v / 2)
    for order, tag in (("<", "le"), (">", "be")):
        data = values.astype(np.dtype(dtype).newbyteorder(order))
        with open(os.path.join(OUT, f"{code}_{tag}.bin"), "wb") as f:
            f.write(data.tobytes())
