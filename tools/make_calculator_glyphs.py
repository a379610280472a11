#!/usr/bin/env python3
"""Writes the image calculator's display glyphs, 'PICT' 4096 to 4136 of the bundle, as plain
bitmaps (the PBM "P1" text form: "P1", width, height, then one 0 or 1 per pixel, 1 = ink) to
resources/tables/PICT-<id>.dat.

Source: drawn here, as seven-segment figures of a calculator readout (segments a to g as on any
seven-segment display). Large figures are 14 x 24 pixels (each within its 19-pixel place of the
display), small exponent figures 7 x 12, the decimal point 3 x 3; the background (4096) is one
paper pixel that the display scales over its whole area. Run: python3 tools/make_calculator_glyphs.py
"""
import os

SEGMENTS = {
    "0": "abcdef", "1": "bc", "2": "abged", "3": "abgcd", "4": "fgbc", "5": "afgcd",
    "6": "afgedc", "7": "abc", "8": "abcdefg", "9": "abcdfg", "A": "abcefg", "-": "g",
}


def seven_segment(chars, width, height, stroke):
    img = [[0] * width for _ in range(height)]
    mid = height // 2

    def hline(y):
        for yy in range(y, min(y + stroke, height)):
            for x in range(stroke, width - stroke):
                img[yy][x] = 1

    def vline(x, y0, y1):
        for yy in range(y0, y1):
            for xx in range(x, min(x + stroke, width)):
                img[yy][xx] = 1

    for s in chars:
        if s == "a": hline(0)
        if s == "g": hline(mid - stroke // 2)
        if s == "d": hline(height - stroke)
        if s == "f": vline(0, stroke, mid)
        if s == "b": vline(width - stroke, stroke, mid)
        if s == "e": vline(0, mid, height - stroke)
        if s == "c": vline(width - stroke, mid, height - stroke)
    return img


def write(ident, img):
    height, width = len(img), len(img[0])
    path = os.path.join(os.path.dirname(__file__), "..", "resources", "tables", f"PICT-{ident}.dat")
    with open(path, "w") as f:
        f.write(f"P1\n{width} {height}\n")
        for row in img:
            f.write(" ".join(str(v) for v in row) + "\n")


write(4096, [[0]])
for d in range(10):
    write(4097 + d, seven_segment(SEGMENTS[str(d)], 14, 24, 3))
    write(4117 + d, seven_segment(SEGMENTS[str(d)], 7, 12, 1))
write(4107, seven_segment(SEGMENTS["A"], 14, 24, 3))
write(4116, seven_segment(SEGMENTS["-"], 14, 24, 3))
write(4127, seven_segment(SEGMENTS["-"], 7, 12, 1))
write(4132, [[1] * 3 for _ in range(3)])
