#!/usr/bin/python3
"""Writes the TIFF fixtures of tests/fileformats with python3-tifffile (and tiffcp for LZW).

Every image is 5 x 3 pixels whose values follow from the pixel position, so the tests compute
the expected values themselves:
  integer kinds  v = base + x + 10 y   (base 100 for unsigned 8-bit, 1000 for 16-bit,
                                        100000 for 32-bit; -7 for signed)
  float kinds    v = 0.25 x - 1.5 y + 0.125
  complex kinds  v = (0.25 x - 1.5 y + 0.125) + i (x y - 2)
Run from the repository's top with the system Python (its python3-tifffile): /usr/bin/python3 tools/make_tiff_fixtures.py
"""
import os
import subprocess

import numpy as np
import tifffile

OUT = "tests/data/fileformats/tiff"
W, H = 5, 3
y, x = np.mgrid[0:H, 0:W]


def integer(dtype, base):
    return (base + x + 10 * y).astype(dtype)


real = (0.25 * x - 1.5 * y + 0.125)
imag = (x * y - 2.0)


def write(name, data, **kw):
    tifffile.imwrite(os.path.join(OUT, name), data, **kw)


os.makedirs(OUT, exist_ok=True)
write("u8_II.tif", integer(np.uint8, 100), byteorder="<")
write("u8_MM.tif", integer(np.uint8, 100), byteorder=">")
write("u16_II.tif", integer(np.uint16, 1000), byteorder="<")
write("u16_MM.tif", integer(np.uint16, 1000), byteorder=">")
write("i8_II.tif", integer(np.int8, -7), byteorder="<")
write("i16_MM.tif", integer(np.int16, -7), byteorder=">")
write("u32_MM.tif", integer(np.uint32, 100000), byteorder=">")
write("i32_II.tif", integer(np.int32, -7), byteorder="<")
write("f32_II.tif", real.astype(np.float32), byteorder="<")
write("f32_MM.tif", real.astype(np.float32), byteorder=">")
write("f64_MM.tif", real.astype(np.float64), byteorder=">")
# Complex as two float samples per pixel.
pairs = np.stack([real, imag], axis=-1).astype(np.float32)
write("complex_pairs_MM.tif", pairs, byteorder=">", photometric="minisblack",
      planarconfig="contig", extrasamples=[0])
# Complex sample formats (one complex sample per pixel).
write("complex64_II.tif", (real + 1j * imag).astype(np.complex64), byteorder="<")
write("complex64_MM.tif", (real + 1j * imag).astype(np.complex64), byteorder=">")
# WhiteIsZero.
write("u8_white.tif", integer(np.uint8, 100), photometric="miniswhite")
write("u16_white.tif", integer(np.uint16, 1000), photometric="miniswhite")
# A palette of 256 colours.
levels = np.arange(256)
cmap256 = np.stack([levels * 257, (255 - levels) * 257, (levels * 7 % 256) * 257]).astype(np.uint16)
write("palette256.tif", integer(np.uint8, 100), photometric="palette", colormap=cmap256)
# RGB and RGBA.
rgb = np.stack([integer(np.uint8, 100), integer(np.uint8, 50), integer(np.uint8, 10)], axis=-1)
write("rgb.tif", rgb, photometric="rgb")
rgba = np.concatenate([rgb, np.full((H, W, 1), 255, np.uint8)], axis=-1)
write("rgba.tif", rgba, photometric="rgb", extrasamples=[2])
# One row per strip; two pages.
write("u16_strips.tif", integer(np.uint16, 1000), rowsperstrip=1)
write("two_pages.tif", np.stack([integer(np.uint8, 100), integer(np.uint8, 10)]),
      photometric="minisblack")
# Compressed: Deflate by tifffile, LZW and PackBits by tiffcp.
write("f32_deflate.tif", real.astype(np.float32), compression="zlib")
for codec in ("lzw", "packbits"):
    subprocess.run(["tiffcp", "-c", codec, os.path.join(OUT, "u16_MM.tif"),
                    os.path.join(OUT, f"u16_{codec}.tif")], check=True)
# Refused kinds.
write("cmyk.tif", np.zeros((H, W, 4), np.uint8), photometric="separated")
write("cielab.tif", np.zeros((H, W, 3), np.uint8), photometric="cielab")
# A file cut short inside its pixel data.
with open(os.path.join(OUT, "u16_II.tif"), "rb") as f:
    whole = f.read()
page = tifffile.TiffFile(os.path.join(OUT, "u16_II.tif")).pages[0]
with open(os.path.join(OUT, "u16_truncated.tif"), "wb") as f:
    f.write(whole[:page.dataoffsets[0] + 10])
