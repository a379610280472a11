#!/usr/bin/python3
"""Reference colour table of PrismolithX's canvas (tests/builder/ui/).

256 entries in 16-bit channels: entry 0 white; 15 hue bands of 16 shades (entries 16m-15 to 16m
for m = 1..15), each the hue m x 4112 / 65536 of the circle at full saturation and value, taken to
hue, lightness and saturation by the standard library's colorsys, its lightness L (0..65535)
giving the shades lo + k step with lo = trunc(L / 4), hi = trunc(7 L / 5), step = (hi - lo) >> 4,
brought back to RGB by colorsys; a grey ramp from white (242) to black (255) in steps of 1/13;
entry 241 is left black. The test compares the program's table with these within 8 units (the program holds the hue
in 1/65536 of a turn).

Inputs: the Python standard library. Run by hand from the repository root:
    /usr/bin/python3 tools/make_builder_colour_table.py
Output (committed): tests/data/builder/colour_table.txt
"""

import colorsys
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests/data/builder/colour_table.txt")
FULL = 65535


def to16(x):
    return int(round(x * FULL))


def main():
    table = [(0, 0, 0)] * 256
    table[0] = (FULL, FULL, FULL)
    for m in range(1, 16):
        hue = m * 4112 / 65536.0
        r, g, b = colorsys.hsv_to_rgb(hue, 1.0, 1.0)
        h, l, s = colorsys.rgb_to_hls(r, g, b)
        big_l = int(l * FULL)
        lo = big_l // 4
        hi = (7 * big_l // 5) & 0xFFFF
        step = (hi - lo) >> 4
        for k in range(16):
            rr, gg, bb = colorsys.hls_to_rgb(h, (lo + k * step) / FULL, s)
            table[16 * m - 15 + k] = (to16(rr), to16(gg), to16(bb))
    for j in range(242, 256):
        grey = max(0, int((1 - (j - 242) / 13.0) * FULL))
        table[j] = (grey, grey, grey)
    table[255] = (0, 0, 0)
    with open(OUT, "w") as out:
        out.write("# entry red green blue (16-bit), from tools/make_builder_colour_table.py\n")
        for i, (r, g, b) in enumerate(table):
            if i == 241:
                continue
            out.write(f"{i} {r} {g} {b}\n")


if __name__ == "__main__":
    main()
