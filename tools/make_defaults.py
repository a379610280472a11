#!/usr/bin/python3
"""Defaults: the predefined microscope list 'Mcrs' 1000 and the window rectangles 'pref' 128.

Source: our own choice of typical instrument parameters (no particular maker's model) and of a
window layout that fits a 1280 x 800 screen. Inputs: none (Python 3 standard library only).
Run by hand from the repository root:  /usr/bin/python3 tools/make_defaults.py
Outputs (committed):
    resources/tables/Mcrs-1000.dat  16-bit big-endian count, then per microscope five
                                    NUL-terminated texts: name, voltage [kV], Cs [mm], spread of
                                    focus [A], convergence semi-angle [mrad], numbers as "%.2f"
    resources/tables/pref-128.dat   ten rectangles, each four big-endian 16-bit values
                                    (top, left, bottom, right) in global coordinates
"""

import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# name (upper case, at most 31 characters), voltage [kV], Cs [mm], focus spread [A],
# convergence semi-angle [mrad]. The first is what a new document starts with.
MICROSCOPES = [
    ("200 KV LAB6", 200.0, 1.2, 60.0, 0.5),
    ("200 KV FEG", 200.0, 1.2, 30.0, 0.2),
    ("300 KV FEG", 300.0, 1.2, 30.0, 0.2),
    ("300 KV FEG CS-CORRECTED", 300.0, 0.01, 25.0, 0.2),
    ("400 KV LAB6", 400.0, 1.0, 80.0, 0.5),
]


def rect(top, left, width, height):
    return (top, left, top + height, left + width)


# In record order; sizes are the windows' own (the display window's is the saved size). On a
# 1280 x 800 screen no window covers another, with room left for the frames and title bars the
# window manager adds (about 24 pixels above a window, 4 round it) and for the document window's
# menu bar: the tool palette on the left, the document window beside it, the display, info and
# image control palettes in a column on the right, the status and atom palettes below the
# document window. The palettes widen to show their titles.
RECTANGLES = [
    rect(92, 180, 780, 600),    # display window
    rect(762, 180, 280, 28),    # status window
    rect(268, 1055, 120, 100),  # cursor window
    (0, 0, 0, 0),               # spare
    rect(40, 1055, 120, 192),   # control window
    rect(400, 1055, 120, 303),  # image control window
    rect(40, 4, 48, 192),       # tool palette: two columns of eight 24-pixel buttons
    (0, 0, 0, 0),               # spare
    rect(762, 500, 280, 28),    # atom window
    (0, 0, 0, 0),               # spare
]


def main():
    assert len(MICROSCOPES) <= 10  # the preferences record holds ten
    data = struct.pack(">h", len(MICROSCOPES))
    for name, *numbers in MICROSCOPES:
        assert len(name) <= 31 and name == name.upper()
        data += name.encode("ascii") + b"\0"
        for v in numbers:
            data += ("%.2f" % v).encode("ascii") + b"\0"
    with open(os.path.join(ROOT, "resources/tables/Mcrs-1000.dat"), "wb") as f:
        f.write(data)

    values = [v for r in RECTANGLES for v in r]
    assert len(values) == 40
    with open(os.path.join(ROOT, "resources/tables/pref-128.dat"), "wb") as f:
        f.write(struct.pack(">40h", *values))


if __name__ == "__main__":
    sys.exit(main())
