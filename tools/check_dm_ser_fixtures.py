#!/usr/bin/python3
"""Reads the DigitalMicrograph 3/4 and SER fixtures that make_dm_ser_fixtures.py writes with
HyperSpy's readers and checks arrays, scales and units against what the generator put in, so the
fixtures follow the formats as other programs read them. Run once after regenerating the
fixtures, from the repository root:
    /usr/bin/python3 tools/check_dm_ser_fixtures.py
Needs python3-hyperspy and python3-numpy.
"""
import numpy as np
import hyperspy.api as hs

D = "tests/data/fileformats/"


def load(name):
    return hs.load(D + name, lazy=False)


def check(cond, what):
    if not cond:
        raise SystemExit("fixture check failed: " + what)


s = load("dm/float_nm.dm3")
check(s.data.shape == (2, 128) and s.data[1, 127] == 255, "float_nm array")
ax = s.axes_manager.signal_axes[0]
check(abs(ax.scale - 0.05) < 1e-7 and ax.units == "nm", "float_nm scale %s %s" % (ax.scale, ax.units))

s = load("dm/spectrum.dm3")
check(s.data.shape == (64,) and s.axes_manager[0].units == "eV", "spectrum")

s = load("dm/stack.dm3")
check(s.data.shape == (10, 16, 16) and s.data[9, 0, 5] == 9005, "stack %s" % (s.data.shape,))

# Byte-order word 0: HyperSpy reads the tag values big-endian, as we do, but takes the pixels
# little-endian; our reader takes them in the word's order too, so they differ by a byte swap.
s = load("dm/bigendian.dm3")
check(s.data.shape == (16, 16) and s.data.byteswap()[15, 15] == 555, "big-endian file")

s = load("dm/focal_complex.dm3")
check(np.iscomplexobj(s.data) and s.data[1, 1] == 4 - 4j, "complex")

s = load("dm/float_text.dm4")
check(s.data.shape == (4, 8) and s.data[3, 7] == 31.5, "dm4 float")
check(s.axes_manager.signal_axes[0].units == "1/nm", "dm4 units")

s = load("dm/struct_array.dm4")
check(s.data.shape == (2, 2) and s.data[1, 1] == 7 + 8j, "dm4 array of (real, imaginary) structures")

images = load("dm/rgb_then_float.dm3")
check(len(images) == 2 and images[1].data[7, 7] == 64, "thumbnail then float image")

images = load("dm/small_u16_after_rgb.dm3")
check(len(images) == 2 and images[1].data[7, 7] == 1063, "thumbnail then a small unsigned 16-bit image")

s = load("dm/type11.dm4")
check(s.data.shape == (2, 3), "dm4 type-11 dimensions")

# SER images are stored bottom row first; HyperSpy and our reader both show the last stored row at
# the top. It has no reader for big-endian ("MM") series.
s = load("ser/v220_2d.ser")
check(s.data.shape == (8, 8) and s.data[0, 7] == 189 and s.data[7, 1] == 3, "ser 2-D")
check(abs(s.axes_manager.signal_axes[0].scale - 0.2) < 1e-6, "ser 2-D x scale in nm")
check(abs(s.axes_manager.signal_axes[1].scale - 0.3) < 1e-6, "ser 2-D y scale in nm")

# HyperSpy takes the calibration offset as the origin; ours moves it back by the calibration
# element's channels (o - e d), so both are checked against the stored o and d.
s = load("ser/v210_1d.ser")
check(s.data.shape[-1] == 16 and s.data.ravel()[15] == 15, "ser 1-D")
ax = s.axes_manager.signal_axes[0]
check(abs(ax.offset - 100.0) < 1e-6 and abs(ax.scale - 0.5) < 1e-6 and ax.units == "eV", "ser 1-D calibration")

# The sixth element's offset is 0: HyperSpy reads it anyway, we leave it out.
s = load("ser/stack20.ser")
check(s.data.shape in ((20, 4, 4), (21, 4, 4)) and s.data[20, 0, 0] == 20, "ser stack of %s" % (s.data.shape,))

s = load("ser/complex.ser")
check(np.iscomplexobj(s.data) and s.data[0, 1] == 4 - 4j, "ser complex")
print("DigitalMicrograph and SER fixtures agree with HyperSpy")
