#!/usr/bin/env python3
"""Writes tests/data/simulation/workfile_header_110.bin, the 80-byte header of a simulation work
file for zone [1,1,0], 256 x 256 complex records, a = b = 3.905 A, gamma = 90 degrees, g-max 4.0,
laid out field by field with Python's struct module (little-endian) from the header's published
layout, independently of the program's own writer.

Usage: tools/make_workfile_header_fixture.py  (run from the repository root)
"""
import struct

header = b"QUORVALIS-1\0"
header += struct.pack("<6h", 1, 1, 0, 256, 256, 1)   # zone u, v, w; nx, ny; version
header += struct.pack("<B7x", 1)                       # complex flag, 7 zero bytes
header += struct.pack("<4f", 3.905, 3.905, 90.0, 4.0)  # a, b, gamma, g-max
header += bytes(32)                                    # reserved
assert len(header) == 80
with open("tests/data/simulation/workfile_header_110.bin", "wb") as f:
    f.write(header)
