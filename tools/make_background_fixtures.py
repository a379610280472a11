#!/usr/bin/python3
"""Writes the TIFF fixtures of the builder's background-image tests with python3-tifffile: one
row of three pixels per kind, whose grey bytes follow from the scaling by hand.

  u16.tif      uint16 0, 500, 1000                    → 0, 127 (127.5 truncated), 255
  u8.tif       uint8 3, 100, 250                      → unchanged
  i16.tif      int16 -1000, 0, 1000                   → 0, 127, 255
  f32x2.tif    float32, two samples a pixel: (0, -10), (5, 20), (10, 0); the range over all
               six samples (-10 to 20), each pixel from its first → 85, 127, 170
  u32.tif      uint32 30000000, 30000500, 30001000    → 0, 127, 255 (all above 10^7)

Run from the repository's top with the system Python: /usr/bin/python3 tools/make_background_fixtures.py
"""
import os

import numpy as np
import tifffile

OUT = "tests/data/builder/background"
os.makedirs(OUT, exist_ok=True)


def write(name, data, **kw):
    tifffile.imwrite(os.path.join(OUT, name), data, photometric="minisblack", **kw)


write("u16.tif", np.array([[0, 500, 1000]], dtype=np.uint16))
write("u8.tif", np.array([[3, 100, 250]], dtype=np.uint8))
write("i16.tif", np.array([[-1000, 0, 1000]], dtype=np.int16))
write("f32x2.tif", np.array([[[0, -10], [5, 20], [10, 0]]], dtype=np.float32), planarconfig="contig")
write("u32.tif", np.array([[30000000, 30000500, 30001000]], dtype=np.uint32))
