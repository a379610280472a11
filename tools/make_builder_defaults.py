#!/usr/bin/python3
"""PrismolithX's default preferences: 'pref' 128 of the builder's tables.

Source: the fallback window rectangles the builder uses when a rectangle is missing (main window
44, 216, 476, 728; atom window 44, 108, 332, 204; tools window 44, 8, 476, 96; info window
372, 108, 462, 204, as top, left, bottom, right: side by side, none over another), the atom limit
10000, the covalent radii of
'tRad' 1001 (resources/tables/tRad-1001.dat, written by tools/make_element_tables.py), and our
own choice of typical microscope values (no particular instrument). Inputs: that table only
(Python 3 standard library). Run by hand from the repository root:
    /usr/bin/python3 tools/make_builder_defaults.py
Output (committed):
    resources/builder/tables/pref-128.dat  the 452-byte big-endian preferences record: microscope
        name (16 bytes, NUL-terminated), voltage [kV], Cs [mm], focus spread [A], convergence
        [mrad], defocus [A, underfocus negative as QuorvalisX reads it], thickness [A],
        g maximum [1/A], objective aperture [1/A] (float32), four window rectangles (4 x int16 each), maxAtoms (int32), 92 covalent radii [A] (float32)
The C++ built-in defaults (builder/CPreferences.cpp, BuiltInPreference) hold the same values; a
test compares the two.
"""

import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

MICROSCOPE = (b"TEM", 200.0, 1.2, 60.0, 0.5, -600.0, 100.0, 2.0, 1.0)
RECTANGLES = [(44, 216, 476, 728), (44, 108, 332, 204), (44, 8, 476, 96), (372, 108, 462, 204)]
MAX_ATOMS = 10000


def record():
    with open(os.path.join(ROOT, "resources/tables/tRad-1001.dat"), "rb") as f:
        radii = f.read()
    assert len(radii) == 92 * 4
    name, *values = MICROSCOPE
    out = struct.pack(">16s8f", name, *values)
    for r in RECTANGLES:
        out += struct.pack(">4h", *r)
    out += struct.pack(">i", MAX_ATOMS) + radii
    assert len(out) == 452
    return out


def main():
    path = os.path.join(ROOT, "resources/builder/tables/pref-128.dat")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(record())


if __name__ == "__main__":
    main()
